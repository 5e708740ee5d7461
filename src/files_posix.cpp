// files_posix - the file questions of files.h on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "files.h"
#include "game.h"

// Whether a new file named path would land in the device folder, where no
// scratch file of ours belongs.
static int InDeviceFolder(const char* path) {
  char folder[FILE_NAME_SIZE + 1], resolved[PATH_MAX];
  FolderOf(path, folder, sizeof folder);
  if (realpath(folder[0] ? folder : ".", resolved) == nullptr) return 1;
  return strcmp(resolved, "/dev") == 0 || strncmp(resolved, "/dev/", 5) == 0;
}

// Renaming over a character device (/dev/full) would replace the device.
SaveWay WayToSave(const char* path) {
  struct stat link, target;
  if (lstat(path, &link) != 0)
    return errno == ENOENT && !InDeviceFolder(path) ? SAVE_BY_RENAME : SAVE_IN_PLACE;
  if (S_ISREG(link.st_mode)) return SAVE_BY_RENAME;
  if (S_ISDIR(link.st_mode)) return SAVE_IN_PLACE;     // fopen says it is a folder
  if (stat(path, &target) != 0) return SAVE_IN_PLACE;  // a dangling link: fopen creates its file
  return S_ISREG(target.st_mode) || S_ISCHR(target.st_mode) ? SAVE_IN_PLACE : SAVE_REFUSED;
}

// Those of the file it replaces, or those of a new file under the process's mask.
int TakeModeFor(int descriptor, const char* path) {
  struct stat info;
  mode_t mode;
  if (stat(path, &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  return fchmod(descriptor, mode);
}

int RenameOver(const char* from, const char* to) {
  return rename(from, to);
}

FILE* CreateNewFile(const char* name) {
  return fopen(name, "wx");
}
