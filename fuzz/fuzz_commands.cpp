// fuzz_commands - the input is a whole session of command lines fed through
// the real command loop; a first line "uci" switches it to the UCI protocol.
#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSessionOn(data, size);
  return 0;
}
