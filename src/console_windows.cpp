// console_windows - standard streams on Windows, switched from text mode,
// which would turn "\n" into "\r\n" on the way out and take a Ctrl-Z on the
// way in for the end of input.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console.h"

void SetUpStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
