// entrypoint_web - the program's entry point in the browser build: the page's
// worker feeds the engine's input through the two exported functions below,
// and reads its output line by line; with arguments (under node) it is the
// same command line as everywhere.
#include <emscripten.h>

#include <cstring>

#include "commandline.h"
#include "console.h"
#include "game.h"
#include "input.h"

// The input is fed from the first moment: the worker may feed a command before
// main runs (on a thread of its own in the threaded build).
static const bool inputIsFed = (UseFedInput(), true);

extern "C" {

EMSCRIPTEN_KEEPALIVE void VelmoFeed(const char* text) {
  FeedInput(text, strlen(text));
}

EMSCRIPTEN_KEEPALIVE void VelmoEndInput() {
  EndFedInput();
}

}  // extern "C"

int main(int argc, char** argv) {
  SetUpStandardStreams();
  int status = RunCommandLine(argc, argv);  // -1: no arguments, a session
  EndProgram(status >= 0 ? status : VelmoMain());
}
