// The one thread that iterates GLib's default main context. The desktop's
// services that speak through GLib (the session bus, the accessibility bus)
// deliver their replies, signals and calls there, so they are served while
// the windows draw. The thread starts on first use and runs until Stop or the
// end of the process. Code that runs on it reaches a window's views only under
// that window's lock, and never waits for a window that may be waiting for it.
#ifndef MORVANE_KIT_SUPPORT_GLIBLOOP_H
#define MORVANE_KIT_SUPPORT_GLIBLOOP_H

#include <functional>

namespace GLibLoop {

// Starts the thread if it does not run yet.
void Start();
// Ends the loop and waits for its thread; a later Start begins anew.
void Stop();
bool IsRunning();
bool IsLoopThread();

// Runs call on the loop's thread, after what is queued there, and returns at
// once. Starts the thread if needed.
void Post(std::function<void()> call);
// Runs call on the loop's thread and returns once it has run; on that thread
// itself, runs it at once.
void Run(const std::function<void()>& call);

}  // namespace GLibLoop

#endif
