// console_posix - standard streams on POSIX systems, which carry bytes as they are.
#include "console.h"

void SetUpStandardStreams() {}
