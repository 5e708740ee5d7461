// fuzz_gamefile - the input is a game file's contents: "open" replays it onto
// a game, which is then listed, taken back, played on and saved again.
#include <cstring>
#include <string>

#include "harness.h"

static const char kSession[] =
    "force\nopen\ngame.txt\nhist\nboard\nlist\nslist\neval\nsave\nagain.txt\nopen\nagain.txt\n"
    "hist\nremove\nundo\nhist\nlevel 40 1 0\ngo\nhist\nsave\nagain.txt\nquit\n";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* names[] = {"game.txt"};
  std::string contents[] = {std::string((const char*)data, size)};
  RunSessionOn((const uint8_t*)kSession, strlen(kSession), names, contents, 1);
  return 0;
}
