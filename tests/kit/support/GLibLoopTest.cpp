/*
 * Checks that GLibLoop runs posted calls in order on a thread of its own, and that Run starts the
 * loop when needed and waits for its call.
 */
#include "GLibLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(GLibLoop, RunsCallsOnItsOwnThreadInOrder) {
  std::thread::id loopThread;
  // Needs no lock: Run returns only after its call, and the two posted before it, have finished.
  std::vector<int> order;
  GLibLoop::Post([&] { order.push_back(1); });
  GLibLoop::Post([&] { order.push_back(2); });
  GLibLoop::Run([&] {
    loopThread = std::this_thread::get_id();
    order.push_back(3);
    EXPECT_TRUE(GLibLoop::IsLoopThread());
  });
  EXPECT_NE(loopThread, std::this_thread::get_id());
  EXPECT_FALSE(GLibLoop::IsLoopThread());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  GLibLoop::Stop();
  EXPECT_FALSE(GLibLoop::IsRunning());
}

TEST(GLibLoop, RunOnTheLoopThreadDoesNotWaitForItself) {
  std::atomic<bool> inner{false};
  // The inner call must run at once; queued and waited for, it would block the thread meant to run
  // it.
  GLibLoop::Run([&] { GLibLoop::Run([&] { inner = true; }); });
  EXPECT_TRUE(inner);
  GLibLoop::Stop();
}

TEST(GLibLoop, StartsAgainAfterStop) {
  for (int round = 0; round < 3; ++round) {
    int ran = 0;
    GLibLoop::Run([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    GLibLoop::Stop();
  }
}

}  // namespace
