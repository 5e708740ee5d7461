// files_windows - the file questions of files.h on Windows, where there are
// no links to follow and no modes to copy, and a rename does not replace.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "files.h"

// The console devices (NUL, CON) are written in place.
SaveWay WayToSave(const char* path) {
  struct _stat info;
  if (_stat(path, &info) != 0) return SAVE_BY_RENAME;
  if (info.st_mode & _S_IFREG) return SAVE_BY_RENAME;
  if (info.st_mode & (_S_IFDIR | _S_IFCHR)) return SAVE_IN_PLACE;
  return SAVE_REFUSED;
}

int TakeModeFor(int, const char*) {
  return 0;
}

int RenameOver(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    default: errno = EIO;
  }
  return -1;
}

// Its C library's fopen knows no "x".
FILE* CreateNewFile(const char* name) {
  int descriptor = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  FILE* file = _fdopen(descriptor, "w");
  if (file == nullptr) _close(descriptor);
  return file;
}
