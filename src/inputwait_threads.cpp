// inputwait_threads - fed input on a host with threads: the feeder runs on a
// thread of its own, so the reader blocks on the condition until it is told.
#include "inputwait.h"

void AwaitFedInput(std::unique_lock<std::mutex>& hold, std::condition_variable& changed) {
  changed.wait(hold);
}

void LetFedInputIn() {}
