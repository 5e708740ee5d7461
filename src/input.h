// input.h - the command lines the engine reads, from standard input or from a
// stream that a harness puts in its place.
#ifndef VELMO_INPUT_H
#define VELMO_INPUT_H

#include <cstddef>
#include <cstdio>

// The stream the command loops of both protocols read: standard input, or a
// harness's own stream, which is read in place and never blocks.
extern FILE* commandInput;

// Reads one line without its newline. Returns -1 at the end of input with
// nothing read, 1 when the line was longer than the buffer (its rest is
// dropped), else 0. dropReturns leaves carriage returns out.
int ReadInputLine(char* line, int size, int dropReturns);
// Reads the next line that holds more than white space, without its leading
// white space (blank lines before it are passed over). Returns -1 at the end
// of input, 1 when the rest was longer than the buffer, else 0.
int ReadNonBlankLine(char* line, int size);
// Whether a line, or the end of input, waits to be read, so that the next
// read does not block. Always 1 for a harness's stream.
int InputWaiting();
// A host that owns the engine's input (the browser build) hands it bytes as they come, instead of standard input.
void UseFedInput();                              // before the engine starts: no standard-input reader
void FeedInput(const char* bytes, size_t count); // thread-safe; lines end with '\n'
void EndFedInput();                              // the end of input, as when standard input closes
// Ends the program with status once its output is out. Standard input's
// reader may be blocked in a read that nothing will answer: the process ends
// around it rather than waiting for it.
[[noreturn]] void EndProgram(int status);

#endif
