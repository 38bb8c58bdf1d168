#include "GLibLoop.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace GLibLoop {
namespace {

std::mutex sMutex;  // guards the loop and its thread
GMainLoop* sLoop = nullptr;
std::thread sThread;
std::atomic<std::thread::id> sThreadId;

// The calls waiting for the loop, in the order they were posted. They pass
// from thread to thread under a lock of ours rather than through GLib's own,
// so that every tool that checks threads sees the hand-over.
std::mutex sQueueMutex;
std::deque<std::function<void()>> sQueue;

gboolean RunQueued(gpointer) {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(sQueueMutex);
    calls.swap(sQueue);
  }
  for (std::function<void()>& call : calls)
    call();
  return G_SOURCE_REMOVE;
}

// Queues call for whoever iterates the default context; a source attached
// before the loop runs is dispatched once it does. One source per call: a
// source that finds the queue emptied by an earlier one does nothing.
void Queue(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(sQueueMutex);
    sQueue.push_back(std::move(call));
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunQueued, nullptr, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

void Start() {
  std::lock_guard<std::mutex> lock(sMutex);
  if (sLoop != nullptr)
    return;
  sLoop = g_main_loop_new(g_main_context_default(), FALSE);
  sThread = std::thread([loop = sLoop] { g_main_loop_run(loop); });
  sThreadId = sThread.get_id();
}

void Stop() {
  GMainLoop* loop;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(sMutex);
    if (sLoop == nullptr || IsLoopThread())
      return;
    loop = sLoop;
    thread = std::move(sThread);
    sLoop = nullptr;
  }
  // Queued rather than called: the loop may not have begun to run yet, and a
  // quit before that would be forgotten.
  Queue([loop] { g_main_loop_quit(loop); });
  thread.join();
  g_main_loop_unref(loop);
  sThreadId = std::thread::id();
}

bool IsRunning() {
  std::lock_guard<std::mutex> lock(sMutex);
  return sLoop != nullptr;
}

bool IsLoopThread() { return sThreadId.load() == std::this_thread::get_id(); }

void Post(std::function<void()> call) {
  Start();
  Queue(std::move(call));
}

void Run(const std::function<void()>& call) {
  if (IsLoopThread()) {
    call();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCondition;
  bool done = false;
  Post([&] {
    call();
    // Notified under the lock: the waiter cannot return, and its locals
    // vanish, before the notification is out.
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneCondition.notify_one();
  });
  std::unique_lock<std::mutex> lock(doneMutex);
  doneCondition.wait(lock, [&] { return done; });
}

}  // namespace GLibLoop
