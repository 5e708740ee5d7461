// harness - what the fuzz targets share: a private temporary folder to run
// each input in, the engine's session fed from memory, a clock that runs
// fast, short speed tests, and internal errors that abort.
#ifndef VELMO_FUZZ_HARNESS_H
#define VELMO_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <string>

// Puts the test hooks in place; once per process.
void SetUpHarness();
// Runs one engine session on the given command bytes inside a fresh
// temporary folder; names and contents are files written there first. The
// folder and all in it are removed afterwards.
void RunSessionOn(const uint8_t* data, size_t size, const char* const* names = nullptr,
                  const std::string* contents = nullptr, int fileCount = 0);

#endif
