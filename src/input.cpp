// input - reads the command lines: standard input through a reader thread
// that queues whole lines, so that a search can ask whether a command waits
// without blocking, on any system; a harness's stream is read in place.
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

// A line longer than this keeps its start and counts as too long for any buffer.
constexpr size_t KEPT_LINE_SIZE = 1 << 20;

// One line as read, without its newline.
struct RawLine {
  std::string text;
  bool tooLong = false;  // longer than KEPT_LINE_SIZE
  bool atEnd = false;    // ended by the end of input instead of a newline
};

// Reads one line of stream; false at the end of input with nothing read.
bool ReadRawLine(FILE* stream, RawLine* line) {
  line->text.clear();
  line->tooLong = false;
  int c;
  while ((c = getc(stream)) != EOF && c != '\n') {
    if (line->text.size() < KEPT_LINE_SIZE) line->text.push_back((char)c);
    else line->tooLong = true;
  }
  line->atEnd = c == EOF;
  return !(c == EOF && line->text.empty() && !line->tooLong);
}

// The lines that standard input's reader has read and the loops not yet taken.
struct LineQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<RawLine> lines;
  bool ended = false;  // the reader met the end of input and stopped
  bool fed = false;    // a host feeds the lines; there is no reader
  RawLine partial;     // fed bytes after the last newline
};

// Made with the reader and never freed: the reader may still be blocked in a
// read when the program ends.
LineQueue* queue = nullptr;

void ReadStandardInput(LineQueue* q) {
  RawLine line;
  while (ReadRawLine(stdin, &line)) {
    bool last = line.atEnd;
    {
      std::lock_guard<std::mutex> hold(q->lock);
      q->lines.push_back(std::move(line));
    }
    q->changed.notify_one();
    if (last) break;
  }
  std::lock_guard<std::mutex> hold(q->lock);
  q->ended = true;
  q->changed.notify_one();
}

// Standard input's queue; the reader starts at the first question, unless a
// host feeds the input.
LineQueue* StandardInputQueue() {
  if (queue == nullptr) {
    queue = new LineQueue;
    std::thread(ReadStandardInput, queue).detach();
  }
  return queue;
}

// The next line of commandInput; false at the end of input.
bool NextRawLine(RawLine* line) {
  if (commandInput != stdin) return ReadRawLine(commandInput, line);
  LineQueue* q = StandardInputQueue();
  std::unique_lock<std::mutex> hold(q->lock);
  while (q->lines.empty() && !q->ended) {
    if (q->fed) AwaitFedInput(hold, q->changed);
    else q->changed.wait(hold);
  }
  if (q->lines.empty()) return false;
  *line = std::move(q->lines.front());
  q->lines.pop_front();
  return true;
}

int IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

int ReadInputLine(char* line, int size, int dropReturns) {
  static RawLine raw;
  if (!NextRawLine(&raw)) return -1;
  int length = 0, tooLong = raw.tooLong;
  for (char c : raw.text) {
    if (dropReturns && c == '\r') continue;
    if (length < size - 1) line[length++] = c;
    else tooLong = 1;
  }
  line[length] = 0;
  // A last line of nothing but carriage returns is the end of input.
  if (raw.atEnd && length == 0 && !tooLong) return -1;
  return tooLong;
}

int ReadNonBlankLine(char* line, int size) {
  static RawLine raw;
  size_t start;
  do {
    if (!NextRawLine(&raw)) return -1;
    start = 0;
    while (start < raw.text.size() && IsBlank(raw.text[start])) start++;
  } while (start == raw.text.size() && !raw.tooLong);
  int length = 0, tooLong = raw.tooLong;
  for (size_t i = start; i < raw.text.size(); i++) {
    if (length < size - 1) line[length++] = raw.text[i];
    else tooLong = 1;
  }
  line[length] = 0;
  return tooLong;
}

int InputWaiting() {
  if (commandInput != stdin) return 1;
  LineQueue* q = StandardInputQueue();
  if (q->fed) LetFedInputIn();
  std::lock_guard<std::mutex> hold(q->lock);
  return !q->lines.empty() || q->ended;
}

void UseFedInput() {
  if (queue == nullptr) queue = new LineQueue;
  queue->fed = true;
}

void FeedInput(const char* bytes, size_t count) {
  LineQueue* q = queue;
  std::lock_guard<std::mutex> hold(q->lock);
  for (size_t i = 0; i < count; i++) {
    RawLine& line = q->partial;
    if (bytes[i] != '\n') {
      if (line.text.size() < KEPT_LINE_SIZE) line.text.push_back(bytes[i]);
      else line.tooLong = true;
      continue;
    }
    q->lines.push_back(std::move(line));
    line = RawLine();
  }
  q->changed.notify_one();
}

void EndFedInput() {
  LineQueue* q = queue;
  std::lock_guard<std::mutex> hold(q->lock);
  if (!q->partial.text.empty() || q->partial.tooLong) {
    q->partial.atEnd = true;
    q->lines.push_back(std::move(q->partial));
  }
  q->ended = true;
  q->changed.notify_one();
}

void EndProgram(int status) {
  fflush(stdout);
  fflush(stderr);
  int readerBlocked = 0;
  if (queue != nullptr) {
    std::lock_guard<std::mutex> hold(queue->lock);
    readerBlocked = !queue->ended && !queue->fed;
  }
  if (readerBlocked) std::_Exit(status);
  std::exit(status);
}
