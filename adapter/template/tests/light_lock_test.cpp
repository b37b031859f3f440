// The light lock's timed entry and the scoped taker.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "ScopedLiteLock.h"
#include "VCriticalSectionLite.h"
#include "win/clock.h"
#include "win/testing/clock.h"
#include "win/testing/sleep_observer.h"

namespace {

// True when another thread can take the lock right now.
bool FreeElsewhere(VCriticalSectionLite& lock) {
  return std::async(std::launch::async,
                    [&] {
                      bool taken = lock.TryEnterNow();
                      if (taken) lock.Leave();
                      return taken;
                    })
      .get();
}

TEST(LightLock, TimedEntryOnAHeldLockTriesThreeTimesInTwelveMilliseconds) {
  win::headless::UseVirtualClock(true);
  VCriticalSectionLite lock;
  std::promise<void> held, done;
  std::thread holder([&] {
    lock.Enter();
    held.set_value();
    done.get_future().wait();
    lock.Leave();
  });
  held.get_future().wait();
  std::vector<win::DWORD> sleeps;
  win::testing::SetSleepObserver([&sleeps](win::DWORD ms) { sleeps.push_back(ms); });
  EXPECT_FALSE(lock.TryEnter(12));
  win::testing::SetSleepObserver(nullptr);
  // Attempts at 0, 5 and 10 ms, each failure followed by a 5 ms sleep.
  EXPECT_EQ(sleeps, (std::vector<win::DWORD>{5, 5, 5}));
  done.set_value();
  holder.join();
  EXPECT_TRUE(lock.TryEnter(12));
  lock.Leave();
}

TEST(LightLock, ZeroTimeoutBlocksUntilTheLockIsFree) {
  VCriticalSectionLite lock;
  std::atomic<bool> released{false};
  lock.Enter();
  std::thread waiter([&] {
    EXPECT_TRUE(lock.TryEnter(0));
    EXPECT_TRUE(released.load());
    lock.Leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  released = true;
  lock.Leave();
  waiter.join();
}

TEST(ScopedLock, NullLockDoesNothingAndTwoScopesOnOneLockNest) {
  { ScopedLiteLock nothing(nullptr); }
  VCriticalSectionLite lock;
  {
    ScopedLiteLock outer(&lock);
    {
      ScopedLiteLock inner(&lock);
      EXPECT_FALSE(FreeElsewhere(lock));
    }
    // One of two entries left: still held.
    EXPECT_FALSE(FreeElsewhere(lock));
  }
  EXPECT_TRUE(FreeElsewhere(lock));
  // Release never deletes a lock built by either constructor.
  lock.Release();
  EXPECT_TRUE(FreeElsewhere(lock));
}

}  // namespace
