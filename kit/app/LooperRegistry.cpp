/*
 * Keeps the process-wide tables that turn a looper id or a BLooper address into its shared core,
 * and carries out the core's queueing and locking. Alongside runs a count of pending work: Post
 * raises it for a queued message, DropQueue lowers it for a dropped one, and WaitForIdle sleeps
 * until it is zero. The count has its own mutex, which Post takes while holding the core's, so
 * code holding the count's mutex must not lock a core.
 */
#include "LooperRegistry.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "LooperCore.h"
#include "Message.h"

namespace kit {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<int32, std::shared_ptr<LooperCore>> byId;
  std::map<const BLooper*, int32> byLooper;
  int32 nextId = 1;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: loopers may outlive statics
  return *registry;
}

// Messages queued or being handled, in every looper, plus outside work.
struct WorkCount {
  std::mutex mutex;
  std::condition_variable idle;
  int64 pending = 0;
};

WorkCount& TheWork() {
  static WorkCount* work = new WorkCount;
  return *work;
}

}  // namespace

thread_id CurrentThread() {
  static thread_local thread_id id = static_cast<thread_id>(syscall(SYS_gettid));
  return id;
}

void BeginWork() {
  WorkCount& w = TheWork();
  std::lock_guard<std::mutex> l(w.mutex);
  w.pending++;
}

void EndWork() {
  WorkCount& w = TheWork();
  std::lock_guard<std::mutex> l(w.mutex);
  if (--w.pending <= 0) {
    w.pending = 0;
    w.idle.notify_all();
  }
}

bool WaitForIdle(int timeoutMs) {
  WorkCount& w = TheWork();
  std::unique_lock<std::mutex> l(w.mutex);
  return w.idle.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return w.pending == 0; });
}

status_t LooperCore::Post(std::unique_ptr<BMessage> message, int32 handler, bool atFront) {
  std::lock_guard<std::mutex> l(mutex);
  if (closed)
    return B_BAD_PORT_ID;
  // Counted before it is visible, so the count never drops to zero while a
  // handler is posting on.
  BeginWork();
  Entry e{std::move(message), handler};
  if (atFront)
    queue.push_front(std::move(e));
  else
    queue.push_back(std::move(e));
  queueChanged.notify_all();
  return B_OK;
}

// The unused argument makes the caller show that it holds the mutex. Each drop ends the work that
// Post began, or WaitForIdle would wait for messages nobody handles.
void LooperCore::DropQueue(std::unique_lock<std::mutex>&) {
  while (!queue.empty()) {
    queue.pop_front();
    EndWork();
  }
}

bool LooperCore::Lock(bigtime_t timeout) {
  thread_id me = CurrentThread();
  std::unique_lock<std::mutex> l(mutex);
  if (dead)
    return false;
  if (owner == me) {
    lockCount++;
    return true;
  }
  auto ready = [&] { return owner == -1 || dead; };
  if (timeout == B_INFINITE_TIMEOUT) {
    lockFreed.wait(l, ready);
  } else if (!lockFreed.wait_for(l, std::chrono::microseconds(timeout < 0 ? 0 : timeout), ready)) {
    return false;
  }
  // The wait also ends when the core dies, so waking up does not yet mean the lock is free to
  // take.
  if (dead)
    return false;
  owner = me;
  lockCount = 1;
  return true;
}

void LooperCore::Unlock() {
  std::lock_guard<std::mutex> l(mutex);
  if (owner != CurrentThread())
    return;
  if (--lockCount == 0) {
    owner = -1;
    lockFreed.notify_all();
  }
}

// core->looper must be set by now, because it becomes a key. Ids count up from 1 and are not
// handed out again after UnregisterLooper.
int32 RegisterLooper(const std::shared_ptr<LooperCore>& core) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> l(r.mutex);
  int32 id = r.nextId++;
  core->id = id;
  r.byId[id] = core;
  r.byLooper[core->looper] = id;
  return id;
}

void UnregisterLooper(int32 id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> l(r.mutex);
  auto it = r.byId.find(id);
  if (it == r.byId.end())
    return;
  auto byLooper = r.byLooper.find(it->second->looper);
  // A newer looper may have been registered at the same address; its entry then holds another id
  // and must stay.
  if (byLooper != r.byLooper.end() && byLooper->second == id)
    r.byLooper.erase(byLooper);
  r.byId.erase(it);
}

std::shared_ptr<LooperCore> FindLooper(int32 id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> l(r.mutex);
  auto it = r.byId.find(id);
  return it == r.byId.end() ? nullptr : it->second;
}

std::shared_ptr<LooperCore> FindLooper(const BLooper* looper) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> l(r.mutex);
  auto it = r.byLooper.find(looper);
  if (it == r.byLooper.end())
    return nullptr;
  auto core = r.byId.find(it->second);
  return core == r.byId.end() ? nullptr : core->second;
}

}  // namespace kit
