/*
 * Exercises a recursive critical section, its scoped lock and reference holder, and the creation
 * of the handle wrappers. Because a section never blocks the thread that holds it, contention has
 * to come from a second thread, which Holder supplies: once its constructor returns, the section
 * is taken. The test thread then tries the lock while the holder is kept waiting, or is told to
 * let go by another thread or by a sleep observer. The ownership tests follow retain counts as
 * wrappers take and drop their objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "VCriticalSection.h"
#include "VCriticalSectionLock.h"
#include "VLock.h"
#include "VMutex.h"
#include "VObjectRef.h"
#include "VSemaphore.h"
#include "win/clock.h"
#include "win/testing/clock.h"
#include "win/testing/sleep_observer.h"

using namespace VFoundation;

namespace {

// Holds a section on another thread until told to let go.
class Holder {
 public:
  // The section is captured by reference, so it must be declared before the Holder and outlive it.
  explicit Holder(VCriticalSection& section)
      : m_thread([this, &section] {
          section.Lock();
          m_held.set_value();
          m_release.get_future().wait();
          section.Unlock();
        }) {
    // Without this wait, a test could take the section before the new thread does.
    m_held.get_future().wait();
  }
  ~Holder() { Let(); }
  // Tells the thread to let go, without waiting for it.
  void Ask() {
    // A second set_value on the promise would throw; a sleep observer may ask many times, and Let
    // asks again.
    std::call_once(m_asked, [this] { m_release.set_value(); });
  }
  void Let() {
    // Makes a repeated Let harmless, as when the destructor follows an explicit call. Two threads
    // must not call it at the same time.
    if (!m_thread.joinable()) return;
    Ask();
    m_thread.join();
  }

 private:
  std::promise<void> m_held;
  std::promise<void> m_release;
  std::once_flag m_asked;
  // Declared last, so that the promises and the flag exist before the thread starts to use them.
  std::thread m_thread;
};

TEST(LockTest, TryLockWithoutWaitingAnswersAtOnce) {
  VCriticalSection section;
  {
    Holder other(section);
    EXPECT_FALSE(section.TryLock(0));
    EXPECT_FALSE(section.TryLock(-5));
  }
  ASSERT_TRUE(section.TryLock(0));
  EXPECT_TRUE(section.TryLock(0));  // recursive for the holder
  // One Unlock for each successful TryLock.
  section.Unlock();
  section.Unlock();
}

TEST(LockTest, TimedTryLockWaitsForTheOtherThread) {
  VCriticalSection section;
  Holder other(section);
  // Taken before the releaser starts, so its full 30 ms sleep falls inside the measured time.
  auto start = std::chrono::steady_clock::now();
  std::thread releaser([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    other.Let();
  });
  bool locked = section.TryLock(1000);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Must come before the end of the test, where the Holder's destructor calls Let too.
  releaser.join();
  EXPECT_TRUE(locked);
  EXPECT_GE(elapsed, std::chrono::milliseconds(30));
  if (locked) section.Unlock();
}

TEST(LockTest, TimedTryLockGivesTheHolderRealTimeUnderTheVirtualClock) {
  win::headless::UseVirtualClock(true);
  VCriticalSection section;
  Holder other(section);
  // The holder lets go once the try has waited 20 ms of real time, as a thread that
  // finishes its work would; the virtual clock cannot stand in for that time.
  std::optional<std::chrono::steady_clock::time_point> firstSleep;
  win::testing::SetSleepObserver([&](win::DWORD) {
    const auto now = std::chrono::steady_clock::now();
    if (!firstSleep) firstSleep = now;
    // Ask only signals; Let would join the holder's thread in the middle of the try's sleep.
    if (now - *firstSleep >= std::chrono::milliseconds(20)) other.Ask();
  });
  const bool locked = section.TryLock(1000);
  // The observer refers to locals of this test, so it is removed before they go away.
  win::testing::SetSleepObserver(nullptr);
  other.Let();
  EXPECT_TRUE(locked);
  if (locked) section.Unlock();
}

TEST(LockTest, TimedTryLockGivesUpWhenTheTimeRunsOut) {
  VCriticalSection section;
  Holder other(section);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(section.TryLock(3));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
}

TEST(LockTest, ScopedLockHoldsRetainsAndMoves) {
  auto* first = new VCriticalSection();
  auto* second = new VCriticalSection();
  {
    VCriticalSectionLock nothing(nullptr);
    EXPECT_FALSE(nothing.IsLocked());
    EXPECT_EQ(nothing.Section(), nullptr);
  }
  {
    VCriticalSectionLock lock(first);
    EXPECT_TRUE(lock.IsLocked());
    // One reference from new and one from the lock.
    EXPECT_EQ(first->RetainCount(), 2);
    lock.Take(second);
    EXPECT_EQ(first->RetainCount(), 1);
    EXPECT_EQ(second->RetainCount(), 2);
    // Checked from another thread, since on this one the recursive section would let TryLock
    // succeed even while held.
    std::thread check([first, second] {
      EXPECT_TRUE(first->TryLock(0));
      first->Unlock();
      EXPECT_FALSE(second->TryLock(0));
    });
    check.join();
  }
  EXPECT_EQ(second->RetainCount(), 1);
  std::thread check([second] {
    EXPECT_TRUE(second->TryLock(0));
    second->Unlock();
  });
  check.join();
  first->Release();
  second->Release();
}

TEST(LockTest, ObjectRefReleasesWhatItHolds) {
  { VObjectRef<VCriticalSection> empty; }
  auto* section = new VCriticalSection();
  // Raises the count to 2. The reference below lowers it to 1, so it takes over an existing
  // reference and adds none.
  section->Retain();
  { VObjectRef<VCriticalSection> ref(section); }
  EXPECT_EQ(section->RetainCount(), 1);
  section->Release();
}

TEST(LockTest, HandleWrappersAreMadeAndDestroyed) {
  auto* mutex = new VMutex();
  EXPECT_NE(mutex->GetHandle(), nullptr);
  auto* lock = new VLock();
  EXPECT_NE(lock->GetHandle(), nullptr);
  EXPECT_EQ(lock->GetCount(), 0);
  auto* semaphore = new VSemaphore();
  // Unlike the mutex and the lock, a new semaphore has no handle yet.
  EXPECT_EQ(semaphore->GetHandle(), nullptr);
  mutex->Release();
  lock->Release();
  semaphore->Release();

  for (VClass* record :
       {VMutex::StaticClass(), VLock::StaticClass(), VSemaphore::StaticClass(), VCriticalSection::StaticClass()}) {
    // Creates the object through its class record alone; the caller owns the result and releases
    // it.
    VObject* made = record->CreateInstance();
    ASSERT_NE(made, nullptr) << record->GetName();
    EXPECT_TRUE(made->IsMemberOfClass(record));
    made->Release();
  }
}

}  // namespace
