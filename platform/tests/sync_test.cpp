#include "win/sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

TEST(CriticalSection, ExcludesOtherThreads) {
  Guarded g;
  InitializeCriticalSection(&g.lock);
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
