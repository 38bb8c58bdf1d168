#include "GLibLoop.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace GLibLoop {
namespace {

std::mutex sMutex;  // guards the loop and its thread
GMainLoop* sLoop = nullptr;
std::thread sThread;
std::atomic<std::thread::id> sThreadId;

gboolean RunPosted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void DeletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Queues call on the default context; whoever iterates it runs it. Sources
// attached before the loop runs are run once it does.
void Queue(std::function<void()> call) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunPosted, new std::function<void()>(std::move(call)),
                        DeletePosted);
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
