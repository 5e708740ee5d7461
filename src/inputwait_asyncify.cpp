// inputwait_asyncify - fed input in a browser without threads: the page's
// messages arrive on the engine's own thread, so the engine sleeps back to the
// browser's event loop (Asyncify unwinds and rewinds its stack) while it waits,
// and now and then while it searches, so that "stop" or "isready" get in.
#include <emscripten.h>

#include "inputwait.h"

namespace {

// How long a search runs between two yields: the latency of "stop" and
// "isready", against the cost of a yield (a timer of a few milliseconds).
constexpr double SEARCH_YIELD_MS = 50;
// How long one sleep lasts while the engine waits for a command.
constexpr unsigned IDLE_SLEEP_MS = 5;

double lastYieldMs = 0;

}  // namespace

void AwaitFedInput(std::unique_lock<std::mutex>& hold, std::condition_variable&) {
  hold.unlock();
  emscripten_sleep(IDLE_SLEEP_MS);
  lastYieldMs = emscripten_get_now();
  hold.lock();
}

void LetFedInputIn() {
  double now = emscripten_get_now();
  if (now - lastYieldMs < SEARCH_YIELD_MS) return;
  emscripten_sleep(0);
  lastYieldMs = emscripten_get_now();
}
