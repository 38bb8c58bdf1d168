// A thread with a message queue. Messages are handled one at a time, in the
// order posted, with the looper locked.
//
// A new looper is locked by the thread that constructs it; Run() starts the
// thread and gives up that lock. A looper is never deleted directly: Quit()
// ends it and deletes it. Quit from the looper's own thread (inside a handler)
// ends the loop after the current message; from another thread, which must hold
// the lock, it stops the thread, waits for it and deletes the looper before
// returning. Messages still queued are dropped.
//
// Lock, PostMessage and IsLocked look the looper up by address in the registry
// before touching it, so a looper that has quit is refused (false /
// B_BAD_PORT_ID) rather than touched. A BMessenger is the sound way to reach a
// looper that may quit at any time.
#ifndef KIT_APP_LOOPER_H
#define KIT_APP_LOOPER_H

#include <memory>
#include <thread>
#include <vector>

#include "Handler.h"
#include "SupportDefs.h"

class BMessage;

namespace kit {
struct LooperCore;
}

enum { B_LOOPER_PORT_DEFAULT_CAPACITY = 200 };
enum { B_NORMAL_PRIORITY = 10, B_DISPLAY_PRIORITY = 15 };

class BLooper : public BHandler {
 public:
  explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
                   int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
  ~BLooper() override;

  // Starts the thread; returns its id, or an error if it runs already.
  virtual thread_id Run();
  virtual void Quit();
  // The default answers true, so B_QUIT_REQUESTED quits the looper.
  virtual bool QuitRequested();
  // Calls QuitRequested for B_QUIT_REQUESTED sent to the looper itself, and
  // MessageReceived of the target otherwise.
  virtual void DispatchMessage(BMessage* message, BHandler* target);

  // Queue a copy of the message, for the given handler of this looper or the
  // preferred handler. Callable from any thread.
  status_t PostMessage(uint32 command);
  status_t PostMessage(BMessage* message);
  status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
  status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

  // Recursive; false when the looper has quit.
  bool Lock();
  status_t LockWithTimeout(bigtime_t timeout);
  void Unlock();
  bool IsLocked() const;
  thread_id LockingThread() const;
  int32 CountLocks() const;

  thread_id Thread() const;
  // The message being handled, while in a handler; it belongs to the looper.
  BMessage* CurrentMessage() const { return fCurrentMessage; }

  // Handlers; the looper does not own them. Call these with the looper locked.
  void AddHandler(BHandler* handler);
  bool RemoveHandler(BHandler* handler);
  int32 CountHandlers() const { return static_cast<int32>(fHandlers.size()); }
  BHandler* HandlerAt(int32 index) const;
  BHandler* PreferredHandler() const { return fPreferred; }
  void SetPreferredHandler(BHandler* handler) { fPreferred = handler; }

 protected:
  // Runs the loop on the calling thread until the looper quits. Returns true
  // when it ended by a Quit on this thread, still holding the lock.
  bool Loop();
  // Makes the calling thread the looper's thread (for loops run in place).
  void AdoptCallingThread();
  // Marks the loop to end; used by loopers whose loop runs in place.
  void StopLoop();
  // After a loop run in place has returned: drops what is still queued and,
  // when Loop() returned true, ends the last message's work and unlocks.
  void EndLoop(bool quitHere);
  // Queues a message ahead of everything already waiting.
  status_t PostFirst(uint32 command);
  int32 LooperId() const;

 private:
  friend class BMessenger;

  static void ThreadMain(BLooper* looper);
  BHandler* ResolveTarget(int32 token) const;
  void Close();

  std::shared_ptr<kit::LooperCore> fCore;
  std::thread fThread;
  std::vector<BHandler*> fHandlers;
  BHandler* fPreferred = nullptr;
  BMessage* fCurrentMessage = nullptr;
};

#endif
