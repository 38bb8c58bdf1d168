/*
 * Exercises loopers that run on their own threads, and the messengers and idle tracking around
 * them. A looper deletes itself on quitting, so its handlers write what they see into a record
 * owned by the test, which outlives it. The usual course is to create the looper, which starts out
 * locked by the creating thread, call Run, post messages, wait for idle, read the record, then
 * Lock and Quit. Messages can also be posted before Run, and tests do so where they need a fixed
 * order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "Looper.h"
#include "LooperCore.h"
#include "LooperRegistry.h"
#include "Message.h"
#include "Messenger.h"

namespace {

using namespace std::chrono_literals;

// What a looper saw, shared with the test thread (the looper deletes itself).
struct Record {
  std::mutex mutex;
  std::vector<int32> seen;
  std::atomic<bool> deleted{false};
  // Both flags start true and handlers only ever clear them, so a single violation in any message
  // stays visible.
  std::atomic<bool> lockedInHandler{true};
  std::atomic<bool> onOwnThread{true};
  std::vector<int32> Seen() {
    std::lock_guard<std::mutex> l(mutex);
    return seen;
  }
};

// Notes the "n" of each message once its handling is done, and offers message codes that sleep,
// quit or post further work.
class RecordingLooper : public BLooper {
 public:
  explicit RecordingLooper(Record* record) : BLooper("recorder"), fRecord(record) {}
  ~RecordingLooper() override { fRecord->deleted = true; }

  void MessageReceived(BMessage* message) override {
    // Being locked is not enough: the lock has to be held by the thread that runs this handler.
    if (!IsLocked() || LockingThread() != kit::CurrentThread())
      fRecord->lockedInHandler = false;
    if (Thread() != kit::CurrentThread())
      fRecord->onOwnThread = false;
    // Stays -1 for a message without an "n" field.
    int32 n = -1;
    message->FindInt32("n", &n);
    switch (message->what) {
      case 'slow':
        started = true;
        std::this_thread::sleep_for(200ms);
        break;
      case 'quit':
        // On the looper's own thread Quit returns to this handler and deletion follows later, so
        // the code below can still use fRecord and the quitting message is recorded too.
        Quit();
        break;
      case 'chan':  // posts the next link of a chain
        // The next link is posted before this handler returns, so there is no idle moment between
        // the links.
        if (n > 0) {
          BMessage next('chan');
          next.AddInt32("n", n - 1);
          PostMessage(&next);
        }
        break;
    }
    // Taken only after the switch, so the test thread can read the record while the slow handler
    // sleeps.
    std::lock_guard<std::mutex> l(fRecord->mutex);
    fRecord->seen.push_back(n);
  }
  bool QuitRequested() override { return allowQuit; }

  std::atomic<bool> started{false};
  std::atomic<bool> allowQuit{true};

 private:
  Record* fRecord;
};

BMessage Numbered(uint32 what, int32 n) {
  BMessage m(what);
  m.AddInt32("n", n);
  return m;
}

}  // namespace

TEST(BLooper, HandlesMessagesInOrderOnItsThreadWithTheLockHeld) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  // Posted before Run: kept until the loop starts.
  for (int32 i = 0; i < 3; i++) {
    BMessage m = Numbered('num ', i);
    ASSERT_EQ(looper->PostMessage(&m), B_OK);
  }
  thread_id thread = looper->Run();
  EXPECT_GT(thread, 0);
  EXPECT_NE(thread, kit::CurrentThread());
  EXPECT_LT(looper->Run(), 0);  // only once
  std::vector<std::thread> posters;
  for (int32 t = 1; t <= 4; t++)
    posters.emplace_back([looper, t] {
      for (int32 i = 0; i < 100; i++) {
        // The thousands carry the poster: thread 1 sends 1000 to 1099, and n / 1000 gives 1 again.
        // The three early messages, 0 to 2, fall in group 0.
        BMessage m = Numbered('num ', t * 1000 + i);
        looper->PostMessage(&m);
      }
    });
  for (auto& p : posters)
    p.join();
  ASSERT_TRUE(kit::WaitForIdle());
  std::vector<int32> seen = record.Seen();
  // 3 early messages plus 4 × 100 from the posters.
  ASSERT_EQ(seen.size(), 403u);
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[2], 2);
  for (int32 t = 1; t <= 4; t++) {  // each poster's messages keep their order
    // Messages of different posters may interleave freely; only the order within one group is
    // checked.
    int32 last = -1;
    for (int32 n : seen)
      if (n / 1000 == t) {
        EXPECT_GT(n, last);
        last = n;
      }
    EXPECT_EQ(last, t * 1000 + 99);
  }
  EXPECT_TRUE(record.lockedInHandler);
  EXPECT_TRUE(record.onOwnThread);
  // Quit requires the lock. From another thread it returns only after the looper is deleted, so
  // the flag can be read at once and the pointer is dead.
  ASSERT_TRUE(looper->Lock());
  looper->Quit();
  EXPECT_TRUE(record.deleted);
}

TEST(BLooper, PostMessageQueuesACopy) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  looper->Run();
  BMessage m = Numbered('num ', 7);
  looper->PostMessage(&m);
  m.ReplaceInt32("n", 8);
  ASSERT_TRUE(kit::WaitForIdle());
  EXPECT_EQ(record.Seen(), std::vector<int32>{7});
  looper->Lock();
  looper->Quit();
}

TEST(BLooper, LockFromAnotherThreadHoldsOffHandlingAndIsRecursive) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  looper->Run();
  ASSERT_TRUE(looper->Lock());
  ASSERT_TRUE(looper->Lock());
  EXPECT_TRUE(looper->IsLocked());
  EXPECT_EQ(looper->LockingThread(), kit::CurrentThread());
  // Two locks by the same thread count as two, so two unlocks are needed before the looper can
  // handle the message.
  EXPECT_EQ(looper->CountLocks(), 2);
  BMessage m = Numbered('num ', 1);
  looper->PostMessage(&m);
  EXPECT_FALSE(kit::WaitForIdle(100));  // the looper cannot take its lock
  EXPECT_TRUE(record.Seen().empty());
  std::atomic<status_t> otherLock{B_OK};
  // The timeout is in microseconds, so this waits 20 ms. A second thread is needed because the
  // owning thread would simply lock again.
  std::thread([&] { otherLock = looper->LockWithTimeout(20000); }).join();
  EXPECT_EQ(otherLock, B_TIMED_OUT);
  looper->Unlock();
  EXPECT_FALSE(kit::WaitForIdle(50));  // still held once
  looper->Unlock();
  EXPECT_FALSE(looper->IsLocked());
  ASSERT_TRUE(kit::WaitForIdle());
  EXPECT_EQ(record.Seen(), std::vector<int32>{1});
  looper->Lock();
  looper->Quit();
}

TEST(BLooper, QuitFromAnotherThreadWaitsForTheMessageInHand) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  looper->Run();
  BMessage slow = Numbered('slow', 1);
  looper->PostMessage(&slow);
  while (!looper->started)
    std::this_thread::sleep_for(1ms);
  // Whether this message runs before the test thread gets the lock is left open, so only the first
  // recorded entry is compared with a fixed value.
  BMessage after = Numbered('num ', 2);
  looper->PostMessage(&after);
  BMessenger messenger(looper);
  ASSERT_TRUE(messenger.IsValid());
  ASSERT_TRUE(looper->Lock());  // waits for the slow handler to finish
  // Copied while the lock keeps handlers out. The record being unchanged after Quit shows that
  // anything still queued was dropped.
  std::vector<int32> seen = record.Seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 1);
  looper->Quit();
  EXPECT_TRUE(record.deleted);  // gone before Quit returned
  EXPECT_EQ(record.Seen(), seen);
  EXPECT_TRUE(kit::WaitForIdle());
  // A messenger to a looper that has quit fails cleanly.
  EXPECT_FALSE(messenger.IsValid());
  EXPECT_EQ(messenger.SendMessage('num '), B_BAD_PORT_ID);
  EXPECT_FALSE(messenger.LockTarget());
  BLooper* target = nullptr;
  EXPECT_EQ(messenger.Target(&target), nullptr);
  EXPECT_EQ(target, nullptr);
}

TEST(BLooper, QuitInsideAHandlerEndsTheLoopAndDeletesTheLooper) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  // Made before Run, because the looper's address may no longer be usable once its loop has
  // started.
  BMessenger messenger(looper);
  BMessage quit = Numbered('quit', 1), later = Numbered('num ', 2);
  // Both are queued before the loop starts, which fixes their order: the quit is handled first and
  // the later message is never delivered.
  looper->PostMessage(&quit);
  looper->PostMessage(&later);
  looper->Run();  // the pointer may be gone from here on
  ASSERT_TRUE(kit::WaitForIdle());
  EXPECT_TRUE(record.deleted);
  EXPECT_EQ(record.Seen(), std::vector<int32>{1});
  EXPECT_EQ(messenger.SendMessage('num '), B_BAD_PORT_ID);
}

TEST(BLooper, QuitRequestedDecidesWhetherQuitRequestQuits) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  BMessenger messenger(looper);
  looper->allowQuit = false;
  looper->Run();
  ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
  ASSERT_TRUE(kit::WaitForIdle());
  EXPECT_FALSE(record.deleted);
  // The pointer is still valid because the first request was refused. The flag is atomic since the
  // looper's thread reads it.
  looper->allowQuit = true;
  ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
  ASSERT_TRUE(kit::WaitForIdle());
  EXPECT_TRUE(record.deleted);
  EXPECT_TRUE(record.Seen().empty());  // handled by the looper, not MessageReceived
}

TEST(BLooper, QuitBeforeRunDeletesAtOnce) {
  Record record;
  auto* looper = new RecordingLooper(&record);  // locked by this thread until Run
  EXPECT_TRUE(looper->IsLocked());
  BMessage m = Numbered('num ', 1);
  looper->PostMessage(&m);
  // No loop thread exists yet, so Quit deletes the looper on this thread.
  looper->Quit();
  EXPECT_TRUE(record.deleted);
  EXPECT_TRUE(kit::WaitForIdle(1000));  // the dropped message no longer counts
}

TEST(LooperRegistry, WaitForIdleFollowsMessagesThatPostMore) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  looper->Run();
  BMessage chain = Numbered('chan', 50);
  looper->PostMessage(&chain);
  ASSERT_TRUE(kit::WaitForIdle());
  std::vector<int32> seen = record.Seen();
  // The links run from 50 down to 0, both included.
  ASSERT_EQ(seen.size(), 51u);
  EXPECT_EQ(seen.back(), 0);
  looper->Lock();
  looper->Quit();
}

namespace {
// Counts in an atomic because the looper's thread increments it while the test thread reads it.
class CountingHandler : public BHandler {
 public:
  CountingHandler() : BHandler("counter") {}
  void MessageReceived(BMessage* message) override {
    if (message->what == 'hndl')
      received++;
  }
  std::atomic<int> received{0};
};
}  // namespace

TEST(BMessenger, ReachesAHandlerOfTheLooper) {
  Record record;
  auto* looper = new RecordingLooper(&record);
  CountingHandler handler;
  looper->AddHandler(&handler);  // still locked from construction
  EXPECT_EQ(handler.Looper(), looper);
  BMessenger toHandler(&handler);
  status_t status;
  Record otherRecord;
  auto* other = new RecordingLooper(&otherRecord);
  // The handler belongs to looper and not to other, so the pair is refused and the messenger stays
  // invalid.
  BMessenger mismatch(&handler, other, &status);
  EXPECT_EQ(status, B_MISMATCHED_VALUES);
  EXPECT_FALSE(mismatch.IsValid());
  // Never run and still locked from construction, so it is deleted right here.
  other->Quit();
  looper->Run();
  EXPECT_EQ(toHandler.SendMessage('hndl'), B_OK);
  EXPECT_EQ(looper->PostMessage('hndl', &handler), B_OK);
  BHandler stranger;
  EXPECT_EQ(looper->PostMessage('hndl', &stranger), B_MISMATCHED_VALUES);
  ASSERT_TRUE(kit::WaitForIdle());
  // One delivery came through the messenger and one through PostMessage; neither reached the
  // looper's own MessageReceived.
  EXPECT_EQ(handler.received, 2);
  EXPECT_TRUE(record.Seen().empty());
  BLooper* target = nullptr;
  EXPECT_EQ(toHandler.Target(&target), &handler);
  EXPECT_EQ(target, looper);
  // The loop is running, so the handler list is changed only under the lock. The handler lives on
  // the stack and has to be detached before it goes out of scope.
  looper->Lock();
  looper->RemoveHandler(&handler);
  looper->Unlock();
  // The looper is still alive, so sending succeeds even though its target handler is detached; the
  // count stays at 2.
  EXPECT_EQ(toHandler.SendMessage('hndl'), B_OK);  // accepted, then dropped
  ASSERT_TRUE(kit::WaitForIdle());
  EXPECT_EQ(handler.received, 2);
  looper->Lock();
  looper->Quit();
}
