// The worker pool that runs page calls off the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "call_pool.h"

namespace wallet {
namespace {

TEST(CallPool, RunsCallsTogether) {
  CallPool pool(4);
  std::mutex mu;
  std::condition_variable cv;
  int waiting = 0;
  bool release = false;
  std::atomic<int> done{0};
  for (int i = 0; i < 4; ++i) {
    pool.submit([&] {
      std::unique_lock<std::mutex> lock(mu);
      ++waiting;
      cv.notify_all();
      // All four are in flight at once, or this waits for ever (bounded
      // below by the test's own deadline).
      cv.wait(lock, [&] { return release; });
      ++done;
    });
  }
  {
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return waiting == 4; }));
    release = true;
  }
  cv.notify_all();
  while (done.load() < 4) std::this_thread::yield();
  // The workers finish their bookkeeping just after the tasks return.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool stopped = false;
  while (!(stopped = pool.stop_if_idle()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(stopped);
}

TEST(CallPool, StopsOnlyWhenIdle) {
  CallPool pool(2);
  std::mutex mu;
  std::condition_variable cv;
  bool started = false;
  bool release = false;
  std::atomic<bool> queued_ran{false};
  std::atomic<bool> finished{false};
  pool.submit([&] {
    {
      std::unique_lock<std::mutex> lock(mu);
      started = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
    finished = true;
  });
  {
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
  }
  EXPECT_FALSE(pool.stop_if_idle());
  pool.submit([&] { queued_ran = true; });  // after a stop: never runs
  {
    std::lock_guard<std::mutex> lock(mu);
    release = true;
  }
  cv.notify_all();
  while (!finished.load()) std::this_thread::yield();
  EXPECT_FALSE(queued_ran.load());
}

}  // namespace
}  // namespace wallet
