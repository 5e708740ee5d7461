// files.h - what the engine asks of the file system where the systems
// differ: how a game file is written over what its name holds, and a log
// created only under a name that no file holds yet.
#ifndef VELMO_FILES_H
#define VELMO_FILES_H

#include <cstdio>
#include <cstring>

enum SaveWay { SAVE_BY_RENAME, SAVE_IN_PLACE, SAVE_REFUSED };

// How path is written. A regular file, or a new name, is replaced by renaming
// a finished file over it; a device and a link to a regular file or a device
// are written in place. Anything else is refused: a pipe with no reader
// would hold the engine forever.
SaveWay WayToSave(const char* path);
// Gives the scratch file open as descriptor the permissions that writing
// path in place would give; 0, or -1 with errno.
int TakeModeFor(int descriptor, const char* path);
// Renames from to to, replacing the file to names; 0, or -1 with errno.
int RenameOver(const char* from, const char* to);
// Writes the folder part of path, its last slash included ("" for a bare
// name), into folder of size bytes.
inline void FolderOf(const char* path, char* folder, size_t size) {
  const char* slash = strrchr(path, '/');
  size_t length = slash == nullptr ? 0 : (size_t)(slash - path) + 1;
  if (length >= size) length = size - 1;
  memcpy(folder, path, length);
  folder[length] = 0;
}
// Opens name for writing when no file holds it yet; nullptr with errno
// EEXIST when one does.
FILE* CreateNewFile(const char* name);

#endif
