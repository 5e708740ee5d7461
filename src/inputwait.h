// inputwait.h - how the reader of fed input waits for its next line, which
// differs between a host with threads and a browser page on one thread.
#ifndef VELMO_INPUTWAIT_H
#define VELMO_INPUTWAIT_H

#include <condition_variable>
#include <mutex>

// Waits, with hold locked on entry and on return, until changed is notified
// or the host had a chance to feed input; the caller tests its condition again.
void AwaitFedInput(std::unique_lock<std::mutex>& hold, std::condition_variable& changed);
// Lets a host that feeds input on the engine's own thread do so now and then:
// called whenever the engine asks whether input waits.
void LetFedInputIn();

#endif
