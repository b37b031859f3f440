#include "win/sync.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "test_support.h"

using namespace win;

namespace {

struct Guarded {
  CRITICAL_SECTION lock;
  long value = 0;
};
}  // namespace

TEST(CriticalSection, IsRecursiveAndTryEnterFailsElsewhereWhileHeld) {
  Guarded g;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&g.lock, 4000));
  EnterCriticalSection(&g.lock);
  EnterCriticalSection(&g.lock);
  EXPECT_TRUE(TryEnterCriticalSection(&g.lock));  // the holder may enter again
  LeaveCriticalSection(&g.lock);
  LeaveCriticalSection(&g.lock);

  auto tryElsewhere = [&] {
    BOOL got = FALSE;
    std::thread([&] {
      got = TryEnterCriticalSection(&g.lock);
      if (got) LeaveCriticalSection(&g.lock);
    }).join();
    return got;
  };
  EXPECT_FALSE(tryElsewhere());  // still held once
  LeaveCriticalSection(&g.lock);
  EXPECT_TRUE(tryElsewhere());
  DeleteCriticalSection(&g.lock);
}

// Without a spin count a thread that finds the section held sleeps at once; with one it
// looks again first, and sleeps once the holder keeps it longer.
class CriticalSectionSpin : public ::testing::TestWithParam<DWORD> {};

TEST_P(CriticalSectionSpin, ExcludesOtherThreads) {
  Guarded g;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&g.lock, GetParam()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&g.lock);
        g.value = g.value + 1;
        LeaveCriticalSection(&g.lock);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(g.value, 80000);
  DeleteCriticalSection(&g.lock);
}

TEST_P(CriticalSectionSpin, WaiterEntersOnceTheHolderLeaves) {
  Guarded g;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&g.lock, GetParam()));
  EnterCriticalSection(&g.lock);
  std::atomic<pid_t> waiterId{0};
  std::atomic<bool> left{false};
  std::thread waiter([&] {
    waiterId.store(gettid());
    EnterCriticalSection(&g.lock);
    EXPECT_TRUE(left.load()) << "entered while the holder was inside";
    g.value = 1;
    LeaveCriticalSection(&g.lock);
  });
  // Held until the waiter has looked its spin count through and sleeps; the deadline
  // is only a safety net.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!testsupport::ThreadAsleep(waiterId.load()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_TRUE(testsupport::ThreadAsleep(waiterId.load()));
  left.store(true);
  LeaveCriticalSection(&g.lock);
  waiter.join();
  EXPECT_EQ(g.value, 1);
  DeleteCriticalSection(&g.lock);
}

INSTANTIATE_TEST_SUITE_P(SpinCounts, CriticalSectionSpin, ::testing::Values(DWORD{0}, DWORD{4000}));
