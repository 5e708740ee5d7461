// input.h - the command lines the engine reads, kept in one store from which
// both protocols take them: from standard input, from a stream that a harness
// puts in its place, or from bytes a host hands over (the browser build).
#ifndef VELMO_INPUT_H
#define VELMO_INPUT_H

#include <cstddef>
#include <cstdio>

// The stream the command loops of both protocols read: standard input, or a
// harness's own stream, which is read in place and never blocks.
extern FILE* commandInput;

// The longest line kept whole; a longer line keeps its start and counts as
// too long for any buffer.
constexpr int INPUT_LINE_LIMIT = 1 << 20;
// The store holds at most this many lines, or bytes, read but not yet carried
// out; when it is full the engine stops reading input until there is room.
constexpr int INPUT_STORE_LINES = 1024;
constexpr size_t INPUT_STORE_BYTES = 16u << 20;

// What the store knows of a line besides its text.
struct LineInfo {
  long id;       // the line's place in the input, from 1
  int lookedAt;  // a search has already looked at it (and the front end logged it)
};

// Takes the oldest line of the store without its newline, waiting for one.
// Returns -1 at the end of input with nothing read, 1 when the line was
// longer than the buffer (its rest is dropped), else 0. dropReturns leaves
// carriage returns out.
int ReadInputLine(char* line, int size, int dropReturns, LineInfo* info = nullptr);
// Takes the next line that holds more than white space, without its leading
// white space (blank lines before it are passed over). Returns -1 at the end
// of input, 1 when the rest was longer than the buffer, else 0.
int ReadNonBlankLine(char* line, int size, LineInfo* info = nullptr);

// What a running search asks. LookAtNextLine gives the oldest line no search
// has looked at yet and leaves it in the store, where it waits to be taken
// after the search; it never blocks unless wait is set. It returns what
// ReadInputLine returns, or INPUT_NOTHING_NEW when no such line waits now.
constexpr int INPUT_NOTHING_NEW = 2;
int LookAtNextLine(char* line, int size, int dropReturns, LineInfo* info, int wait);
// Removes a line that was looked at and dealt with at once.
void ForgetLine(long id);
// The lines looked at that wait in the store.
int LinesWaiting();
// A session starts: the lines a harness's last session left unread are gone.
void StartSessionInput();
// Whether a line, or the end of input, waits to be read, so that the next
// read does not block. Always 1 for a harness's stream.
int InputWaiting();

// A host that owns the engine's input (the browser build) hands it bytes as
// they come instead of standard input: UseFedInput before the first read,
// then FeedInput with any piece of the input (lines end with '\n'; it never
// blocks, from any thread), and EndFedInput at its end.
void UseFedInput();
void FeedInput(const char* bytes, size_t count);
void EndFedInput();

// Ends the program with status once its output is out. Standard input's
// reader may be blocked in a read that nothing will answer: the process ends
// around it rather than waiting for it.
[[noreturn]] void EndProgram(int status);

#endif
