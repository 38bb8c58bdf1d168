// Internal to the kit: the part of a looper that outlives it. Registry,
// messengers and the looper share it, so a message sent to a looper that has
// quit finds a closed core instead of a freed object.
//
// Lock states (mutex guards all fields):
//   owner == -1                free; Lock takes it
//   owner == this thread       Lock counts up, Unlock counts down to free
//   owner == another thread    Lock waits for free or dead
//   dead                       every Lock fails; posts were refused since closed
#ifndef KIT_APP_LOOPERCORE_H
#define KIT_APP_LOOPERCORE_H

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "SupportDefs.h"

class BLooper;
class BMessage;

namespace kit {

thread_id CurrentThread();

struct LooperCore {
  struct Entry {
    std::unique_ptr<BMessage> message;
    int32 handler = -1;  // handler token; -1 for the preferred handler
  };

  std::mutex mutex;
  std::condition_variable queueChanged;
  std::condition_variable lockFreed;
  std::deque<Entry> queue;
  int32 id = 0;
  BLooper* looper = nullptr;  // valid while !dead
  thread_id thread = -1;      // the thread running the loop, once it runs
  thread_id owner = -1;
  int32 lockCount = 0;
  bool closed = false;    // refuses new messages
  bool quitting = false;  // the loop ends before the next message
  bool selfQuit = false;  // Quit came from the loop's own thread
  bool dead = false;

  // Queues a message; B_BAD_PORT_ID once the looper has quit.
  status_t Post(std::unique_ptr<BMessage> message, int32 handler, bool atFront = false);
  bool Lock(bigtime_t timeout = B_INFINITE_TIMEOUT);
  void Unlock();
  // Drops queued messages (the looper is going away).
  void DropQueue(std::unique_lock<std::mutex>& held);
};

int32 RegisterLooper(const std::shared_ptr<LooperCore>& core);
void UnregisterLooper(int32 id);
std::shared_ptr<LooperCore> FindLooper(int32 id);
std::shared_ptr<LooperCore> FindLooper(const BLooper* looper);

}  // namespace kit

#endif
