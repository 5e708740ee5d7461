// input - the one store of command lines between the input and the command
// loops: standard input read by a thread of its own in blocks, so that a
// search can look at what waits without blocking, on any system; a harness's
// stream read in place; or bytes handed over by a host.
#include "input.h"

#include "inputwait.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

FILE* commandInput = stdin;

namespace {

// One line as read, without its newline.
struct StoredLine {
  std::string text;
  bool tooLong = false;   // longer than INPUT_LINE_LIMIT
  bool atEnd = false;     // ended by the end of input instead of a newline
  bool lookedAt = false;  // a search has looked at it
  long id = 0;
};

// Reads one line of stream; false at the end of input with nothing read.
// Standard input is buffered, so its reader asks the system for blocks.
bool ReadRawLine(FILE* stream, StoredLine* line) {
  line->text.clear();
  line->tooLong = false;
  int c;
  while ((c = getc(stream)) != EOF && c != '\n') {
    if (line->text.size() < (size_t)INPUT_LINE_LIMIT) line->text.push_back((char)c);
    else line->tooLong = true;
  }
  line->atEnd = c == EOF;
  return !(c == EOF && line->text.empty() && !line->tooLong);
}

// The lines read and not yet taken, in their order. The lines a search has
// looked at come first: a search looks at them in order, and the loops take
// them from the front.
struct LineStore {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<StoredLine> lines;
  size_t bytes = 0;
  int lookedAt = 0;   // how many of the first lines a search has looked at
  long lastId = 0;
  bool ended = false;  // the end of input was met
  FILE* stream = nullptr;  // a harness's stream read in place, else nullptr
  std::string partial;     // fed bytes of a line not yet ended
};

// A harness's stream is short and read in place: its store is never full, so
// that a search waiting for a command cannot wait for ever.
bool StoreFull(const LineStore* s) {
  if (s->stream != nullptr) return false;
  return s->lines.size() >= (size_t)INPUT_STORE_LINES || s->bytes >= INPUT_STORE_BYTES;
}

void Push(LineStore* s, StoredLine&& line) {
  line.id = ++s->lastId;
  line.lookedAt = false;
  s->bytes += line.text.size() + 1;
  if (line.atEnd) s->ended = true;
  s->lines.push_back(std::move(line));
}

// Made at the first question and never freed: the reader may still be
// blocked in a read when the program ends.
LineStore* standardStore = nullptr;
bool fedInput = false;   // a host feeds the standard store
bool readerStarted = false;
LineStore harnessStore;  // the lines of commandInput when it is not stdin

// Standard input's reader: it stops reading while the store is full.
void ReadStandardInput(LineStore* s) {
  StoredLine line;
  while (ReadRawLine(stdin, &line)) {
    bool last = line.atEnd;
    {
      std::unique_lock<std::mutex> hold(s->lock);
      s->changed.wait(hold, [s] { return !StoreFull(s); });
      Push(s, std::move(line));
    }
    s->changed.notify_all();
    if (last) break;
  }
  std::lock_guard<std::mutex> hold(s->lock);
  s->ended = true;
  s->changed.notify_all();
}

LineStore* StandardStore() {
  if (standardStore == nullptr) standardStore = new LineStore;
  if (!fedInput && !readerStarted) {
    readerStarted = true;
    std::thread(ReadStandardInput, standardStore).detach();
  }
  return standardStore;
}

void ClearHarnessStore() {
  LineStore* s = &harnessStore;
  s->lines.clear();
  s->bytes = 0;
  s->lookedAt = 0;
  s->ended = false;
  s->stream = commandInput;
}

// The store of commandInput. A harness's store starts afresh with each new stream.
LineStore* CurrentStore() {
  if (commandInput == stdin) return StandardStore();
  if (harnessStore.stream != commandInput) ClearHarnessStore();
  return &harnessStore;
}

// A harness's store reads one more line of its stream. The stream is asked
// again after its end: a harness may put a new stream where the old one was.
void ReadInPlace(LineStore* s) {
  if (s->stream == nullptr) return;
  StoredLine line;
  if (ReadRawLine(s->stream, &line)) Push(s, std::move(line));
  else s->ended = true;
}

// Waits until the store holds more than `held` lines or has ended.
void WaitForLines(LineStore* s, std::unique_lock<std::mutex>& hold, size_t held) {
  if (s->stream != nullptr) {
    if (s->lines.size() <= held) ReadInPlace(s);
    return;
  }
  while (s->lines.size() <= held && !s->ended) {
    if (fedInput) AwaitFedInput(hold, s->changed);
    else s->changed.wait(hold);
  }
}

int IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Copies text from start into line as the loops want it; the status of ReadInputLine.
int CopyOut(const StoredLine& raw, size_t start, char* line, int size, int dropReturns) {
  int length = 0, tooLong = raw.tooLong;
  for (size_t i = start; i < raw.text.size(); i++) {
    char c = raw.text[i];
    if (dropReturns && c == '\r') continue;
    if (length < size - 1) line[length++] = c;
    else tooLong = 1;
  }
  line[length] = 0;
  // A last line of nothing but carriage returns is the end of input.
  if (raw.atEnd && length == 0 && !tooLong && start == 0 && dropReturns) return -1;
  return tooLong;
}

void Describe(const StoredLine& raw, LineInfo* info) {
  if (info == nullptr) return;
  info->id = raw.id;
  info->lookedAt = raw.lookedAt;
}

// Removes the store's first line; the caller holds the lock.
StoredLine TakeFront(LineStore* s) {
  StoredLine raw = std::move(s->lines.front());
  s->lines.pop_front();
  s->bytes -= raw.text.size() + 1;
  if (raw.lookedAt) s->lookedAt--;
  s->changed.notify_all();  // room for the reader
  return raw;
}

}  // namespace

int ReadInputLine(char* line, int size, int dropReturns, LineInfo* info) {
  LineStore* s = CurrentStore();
  std::unique_lock<std::mutex> hold(s->lock);
  WaitForLines(s, hold, 0);
  if (s->lines.empty()) return -1;
  StoredLine raw = TakeFront(s);
  Describe(raw, info);
  return CopyOut(raw, 0, line, size, dropReturns);
}

int ReadNonBlankLine(char* line, int size, LineInfo* info) {
  LineStore* s = CurrentStore();
  std::unique_lock<std::mutex> hold(s->lock);
  for (;;) {
    WaitForLines(s, hold, 0);
    if (s->lines.empty()) return -1;
    StoredLine raw = TakeFront(s);
    size_t start = 0;
    while (start < raw.text.size() && IsBlank(raw.text[start])) start++;
    if (start == raw.text.size() && !raw.tooLong) continue;
    Describe(raw, info);
    return CopyOut(raw, start, line, size, 0);
  }
}

int LookAtNextLine(char* line, int size, int dropReturns, LineInfo* info, int wait) {
  LineStore* s = CurrentStore();
  if (fedInput && s->stream == nullptr) LetFedInputIn();
  std::unique_lock<std::mutex> hold(s->lock);
  size_t seen = (size_t)s->lookedAt;
  if (s->lines.size() <= seen) {
    if (wait) WaitForLines(s, hold, seen);
    else if (s->stream != nullptr) ReadInPlace(s);
  }
  if (s->lines.size() <= seen) return s->ended ? -1 : INPUT_NOTHING_NEW;
  StoredLine& raw = s->lines[seen];
  Describe(raw, info);
  raw.lookedAt = true;
  s->lookedAt++;
  return CopyOut(raw, 0, line, size, dropReturns);
}

void ForgetLine(long id) {
  LineStore* s = CurrentStore();
  std::lock_guard<std::mutex> hold(s->lock);
  for (size_t i = 0; i < s->lines.size(); i++) {
    if (s->lines[i].id != id) continue;
    s->bytes -= s->lines[i].text.size() + 1;
    if (s->lines[i].lookedAt) s->lookedAt--;
    s->lines.erase(s->lines.begin() + (long)i);
    s->changed.notify_all();
    return;
  }
}

void StartSessionInput() {
  if (commandInput != stdin) ClearHarnessStore();
}

int LinesWaiting() {
  LineStore* s = CurrentStore();
  std::lock_guard<std::mutex> hold(s->lock);
  return s->lookedAt;
}

int InputWaiting() {
  LineStore* s = CurrentStore();
  if (s->stream != nullptr) return 1;
  if (fedInput) LetFedInputIn();
  std::lock_guard<std::mutex> hold(s->lock);
  return !s->lines.empty() || s->ended;
}

// ---------------------------------------------------------------- fed input

void UseFedInput() {
  fedInput = true;
  StandardStore();
}

void FeedInput(const char* bytes, size_t count) {
  LineStore* s = StandardStore();
  {
    std::lock_guard<std::mutex> hold(s->lock);
    for (size_t i = 0; i < count; i++) {
      if (bytes[i] != '\n') {
        if (s->partial.size() < (size_t)INPUT_LINE_LIMIT) s->partial.push_back(bytes[i]);
        continue;
      }
      StoredLine line;
      line.text = std::move(s->partial);
      s->partial.clear();
      Push(s, std::move(line));
    }
  }
  s->changed.notify_all();
}

void EndFedInput() {
  LineStore* s = StandardStore();
  {
    std::lock_guard<std::mutex> hold(s->lock);
    if (!s->partial.empty()) {
      StoredLine line;
      line.text = std::move(s->partial);
      line.atEnd = true;
      s->partial.clear();
      Push(s, std::move(line));
    }
    s->ended = true;
  }
  s->changed.notify_all();
}

void EndProgram(int status) {
  fflush(stdout);
  fflush(stderr);
  int readerBlocked = 0;
  if (standardStore != nullptr && readerStarted) {
    std::lock_guard<std::mutex> hold(standardStore->lock);
    readerBlocked = !standardStore->ended;
  }
  if (readerBlocked) std::_Exit(status);
  std::exit(status);
}
