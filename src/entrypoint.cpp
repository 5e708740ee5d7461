// entrypoint - the program's entry point, kept apart so that the tests, the
// benchmark tool and the fuzz targets link the same engine library without it.
#include "commandline.h"
#include "console.h"
#include "game.h"
#include "input.h"

int main(int argc, char** argv) {
  SetUpStandardStreams();
  int status = RunCommandLine(argc, argv);  // -1: no arguments, a session
  EndProgram(status >= 0 ? status : VelmoMain());
}
