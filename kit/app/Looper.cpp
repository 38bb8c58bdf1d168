/*
 * Runs a message queue on one thread through a LooperCore, which is held by shared pointers and so
 * can outlive the looper. Posting queues a copy with a handler's token; Loop takes it out, locks
 * the looper, finds the handler and dispatches. The core's mutex guards its fields for moments at
 * a time, while the looper's lock, kept as owner and lockCount, is held through a whole handler.
 * Quit only marks the loop when called on its thread; elsewhere it joins the thread and deletes
 * the looper.
 */
#include "Looper.h"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "AppDefs.h"
#include "LooperCore.h"
#include "LooperRegistry.h"
#include "Message.h"

using kit::LooperCore;

BLooper::BLooper(const char* name, int32, int32)
    : BHandler(name), fCore(std::make_shared<LooperCore>()) {
  fCore->looper = this;
  kit::RegisterLooper(fCore);
  BHandler::fLooper = this;
  // The looper is its own first handler, so its token resolves like any other; RemoveHandler
  // refuses to take it out.
  fHandlers.push_back(this);
  fCore->Lock();
}

BLooper::~BLooper() {
  // Reached through Quit(), with the thread finished, or on the thread itself.
  if (fThread.joinable()) {
    if (fThread.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself, and destroying a std::thread that is still joinable would end
      // the process.
      fThread.detach();
    } else {
      StopLoop();
      {
        std::lock_guard<std::mutex> l(fCore->mutex);
        // The loop may be waiting for a lock held here. Unless it is given up, however deeply
        // nested, the join below would never return.
        if (fCore->owner == kit::CurrentThread()) {
          fCore->owner = -1;
          fCore->lockCount = 0;
          fCore->lockFreed.notify_all();
        }
      }
      fThread.join();
    }
  }
  Close();
  // The handlers may live on; with the link cleared, their destructors do not call back into a
  // looper that is gone.
  for (BHandler* h : fHandlers)
    if (h != this)
      h->fLooper = nullptr;
  BHandler::fLooper = nullptr;
}

void BLooper::Close() {
  // Unregistered first, so new lookups by address fail; those who already hold the core then find
  // it dead. Both conditions are signalled so that waiters look again.
  kit::UnregisterLooper(fCore->id);
  std::unique_lock<std::mutex> l(fCore->mutex);
  fCore->closed = true;
  fCore->quitting = true;
  fCore->dead = true;
  fCore->looper = nullptr;
  fCore->DropQueue(l);
  fCore->owner = -1;
  fCore->lockCount = 0;
  fCore->lockFreed.notify_all();
  fCore->queueChanged.notify_all();
}

thread_id BLooper::Run() {
  std::shared_ptr<LooperCore> core = fCore;  // `this` may be gone once unlocked
  thread_id thread;
  bool heldHere;
  {
    std::unique_lock<std::mutex> l(core->mutex);
    // Refuses a second Run, a looper whose loop runs in place, and one that has already quit.
    if (fThread.joinable() || core->thread != -1 || core->closed)
      return B_BAD_VALUE;
    // The thread waits for this mutex, so fThread is set before it looks at it.
    fThread = std::thread(ThreadMain, this);
    // Waiting releases the mutex, which lets the new thread store its id and signal.
    core->queueChanged.wait(l, [&] { return core->thread != -1; });
    thread = core->thread;
    // Only a lock of the calling thread is given up; one held by another thread is left to it.
    heldHere = core->owner == kit::CurrentThread();
  }
  if (heldHere)
    core->Unlock();  // the lock taken at construction
  return thread;
}

void BLooper::ThreadMain(BLooper* looper) {
  std::shared_ptr<LooperCore> core = looper->fCore;
  {
    std::lock_guard<std::mutex> l(core->mutex);
    core->thread = kit::CurrentThread();
    core->queueChanged.notify_all();
  }
  std::string name = looper->Name();
  // Linux allows thread names of 15 characters plus the ending zero and refuses longer ones, so
  // the name is cut.
  if (!name.empty())
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  // True means a handler quit the looper on this thread, so nobody will join it: it detaches and
  // deletes the looper itself. On false the thread that stopped the loop does the joining and
  // deleting.
  if (looper->Loop()) {
    looper->fThread.detach();
    delete looper;
    kit::EndWork();  // for the message whose handler quit the looper
  }
}

void BLooper::AdoptCallingThread() {
  std::lock_guard<std::mutex> l(fCore->mutex);
  fCore->thread = kit::CurrentThread();
}

void BLooper::StopLoop() {
  std::lock_guard<std::mutex> l(fCore->mutex);
  fCore->closed = true;
  fCore->quitting = true;
  // Without this a loop asleep on an empty queue would not notice that it is to end.
  fCore->queueChanged.notify_all();
}

void BLooper::EndLoop(bool quitHere) {
  {
    std::unique_lock<std::mutex> l(fCore->mutex);
    fCore->closed = true;
    fCore->DropQueue(l);
  }
  // When Loop returned false it had already given up the lock and closed its last message's work.
  if (quitHere) {
    kit::EndWork();
    fCore->Unlock();
  }
}

status_t BLooper::PostFirst(uint32 command) {
  return fCore->Post(std::make_unique<BMessage>(command), -1, true);
}

int32 BLooper::LooperId() const { return fCore->id; }

bool BLooper::Loop() {
  LooperCore& core = *fCore;
  for (;;) {
    LooperCore::Entry e;
    {
      std::unique_lock<std::mutex> l(core.mutex);
      core.queueChanged.wait(l, [&] { return core.quitting || !core.queue.empty(); });
      // Checked before the queue, so messages still waiting are not handled once the looper is
      // quitting.
      if (core.quitting)
        return false;
      e = std::move(core.queue.front());
      core.queue.pop_front();
    }
    // Taken without the core's mutex, since another thread may keep the looper locked for long. It
    // may also stop the loop meanwhile, hence the second check.
    core.Lock();
    bool stop;
    {
      std::lock_guard<std::mutex> l(core.mutex);
      stop = core.quitting;
    }
    if (stop) {  // quit by another thread while this one waited for the lock
      core.Unlock();
      e.message.reset();
      kit::EndWork();
      return false;
    }
    fCurrentMessage = e.message.get();
    if (BHandler* target = ResolveTarget(e.handler))
      DispatchMessage(fCurrentMessage, target);
    fCurrentMessage = nullptr;
    // The message is destroyed while the looper is still locked, and its work is ended only after
    // that.
    e.message.reset();
    bool self;
    {
      std::lock_guard<std::mutex> l(core.mutex);
      self = core.selfQuit;
    }
    if (self)
      return true;  // the caller ends the work after tearing down
    kit::EndWork();
    core.Unlock();
  }
}

BHandler* BLooper::ResolveTarget(int32 token) const {
  // Tokens are handed out from 1 upwards, so -1 can stand for no particular handler. Needs the
  // looper locked, as it reads the handler list.
  if (token == -1)
    return fPreferred != nullptr ? fPreferred : const_cast<BLooper*>(this);
  for (BHandler* h : fHandlers)
    if (h->Token() == token)
      return h;
  return nullptr;  // the handler has left this looper: the message is dropped
}

void BLooper::Quit() {
  {
    std::lock_guard<std::mutex> l(fCore->mutex);
    // On the loop's own thread nothing is torn down yet: the handler returns normally, then Loop
    // sees selfQuit and returns true.
    if (fCore->thread == kit::CurrentThread()) {
      fCore->closed = true;
      fCore->quitting = true;
      fCore->selfQuit = true;
      return;
    }
  }
  if (!IsLocked() && !Lock())
    return;  // already gone
  StopLoop();
  if (fThread.joinable()) {
    // Let the thread see the end: give the lock up completely, wait, take it back.
    {
      std::lock_guard<std::mutex> l(fCore->mutex);
      // Drops all nested locks at once. The thread may be waiting for this lock, and the join
      // would then never end.
      fCore->owner = -1;
      fCore->lockCount = 0;
      fCore->lockFreed.notify_all();
    }
    fThread.join();
    // Taken back so that the destructors run with the looper locked. After the join fThread is no
    // longer joinable, so ~BLooper goes straight to Close.
    fCore->Lock();
  }
  delete this;
}

bool BLooper::QuitRequested() { return true; }

void BLooper::DispatchMessage(BMessage* message, BHandler* target) {
  if (message == nullptr || target == nullptr)
    return;
  // Sent to another handler, the same code is an ordinary message. If QuitRequested answers false,
  // the looper carries on.
  if (message->what == B_QUIT_REQUESTED && target == this) {
    if (QuitRequested())
      Quit();
    return;
  }
  target->MessageReceived(message);
}

status_t BLooper::PostMessage(uint32 command) {
  BMessage message(command);
  return PostMessage(&message, nullptr, nullptr);
}

status_t BLooper::PostMessage(BMessage* message) { return PostMessage(message, nullptr, nullptr); }

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo) {
  BMessage message(command);
  return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler*) {
  if (message == nullptr)
    return B_BAD_VALUE;
  // Looks up the address before any member is read, so a looper that has quit gives an error.
  std::shared_ptr<LooperCore> core = kit::FindLooper(this);
  if (core == nullptr)
    return B_BAD_PORT_ID;
  int32 token = -1;
  if (handler != nullptr) {
    // Another looper's handler is refused at once; its token would match nothing here and the
    // message would be dropped.
    if (handler->Looper() != this)
      return B_MISMATCHED_VALUES;
    token = handler->Token();
  }
  return core->Post(std::make_unique<BMessage>(*message), token);
}

bool BLooper::Lock() {
  std::shared_ptr<LooperCore> core = kit::FindLooper(this);
  return core != nullptr && core->Lock();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout) {
  std::shared_ptr<LooperCore> core = kit::FindLooper(this);
  if (core == nullptr)
    return B_BAD_VALUE;
  if (core->Lock(timeout))
    return B_OK;
  std::lock_guard<std::mutex> l(core->mutex);
  // Tells a looper that quit during the wait from one that was merely busy.
  return core->dead ? B_BAD_VALUE : B_TIMED_OUT;
}

void BLooper::Unlock() { fCore->Unlock(); }

bool BLooper::IsLocked() const {
  std::shared_ptr<LooperCore> core = kit::FindLooper(this);
  if (core == nullptr)
    return false;
  std::lock_guard<std::mutex> l(core->mutex);
  // True only if the calling thread holds the lock, not when another thread does.
  return core->owner == kit::CurrentThread();
}

thread_id BLooper::LockingThread() const {
  std::lock_guard<std::mutex> l(fCore->mutex);
  return fCore->owner;
}

int32 BLooper::CountLocks() const {
  std::lock_guard<std::mutex> l(fCore->mutex);
  return fCore->lockCount;
}

thread_id BLooper::Thread() const {
  std::lock_guard<std::mutex> l(fCore->mutex);
  return fCore->thread;
}

void BLooper::AddHandler(BHandler* handler) {
  if (handler == nullptr || handler->fLooper == this)
    return;
  // Leaves its old looper first, so a handler is never in two lists.
  if (handler->fLooper != nullptr)
    handler->fLooper->RemoveHandler(handler);
  fHandlers.push_back(handler);
  handler->fLooper = this;
}

bool BLooper::RemoveHandler(BHandler* handler) {
  if (handler == nullptr || handler == this)
    return false;
  auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
  if (it == fHandlers.end())
    return false;
  fHandlers.erase(it);
  handler->fLooper = nullptr;
  // Otherwise ResolveTarget would go on returning a handler that has left and may be deleted.
  if (fPreferred == handler)
    fPreferred = nullptr;
  return true;
}

BHandler* BLooper::HandlerAt(int32 index) const {
  return index >= 0 && index < CountHandlers() ? fHandlers[static_cast<size_t>(index)] : nullptr;
}
