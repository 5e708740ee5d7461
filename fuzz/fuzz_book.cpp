// fuzz_book - the input is the opening book's contents: loaded at start-up,
// printed, and followed by the engine in both protocols from the start
// position and after a few moves.
#include <cstring>
#include <string>

#include "harness.h"

// Prints the book, lets the engine play White from it, then Black after
// 1. e4, and Black again after 1. d4 d5 2. c4; then asks the UCI side for
// book moves from the same places.
static const char kXboardSession[] =
    "book\nlevel 40 1 0\ngo\nforce\nnew\nlevel 40 1 0\ne2e4\nforce\nnew\nlevel 40 1 0\n"
    "force\nd2d4\nd7d5\nc2c4\ngo\nquit\n";
static const char kUciSession[] =
    "uci\nposition startpos\ngo wtime 1000 btime 1000\nposition startpos moves e2e4\n"
    "go wtime 1000 btime 1000\nposition startpos moves d2d4 g8f6 c2c4\ngo movetime 5\nquit\n";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* names[] = {"velmo.bk"};
  std::string contents[] = {std::string((const char*)data, size)};
  RunSessionOn((const uint8_t*)kXboardSession, strlen(kXboardSession), names, contents, 1);
  RunSessionOn((const uint8_t*)kUciSession, strlen(kUciSession), names, contents, 1);
  return 0;
}
