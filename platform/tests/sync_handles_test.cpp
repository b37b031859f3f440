/*
 * Checks mutex, semaphore and event handles: making and closing them, refused arguments, and what
 * waits and releases answer. The central test is a table in which each kind has a maker and a list
 * of steps. RunStep carries them out in order on one handle, so each expected result depends on
 * the steps before it. Some waits run on a second thread, because a mutex lets its owner in again
 * and would hide that it is held. These table waits use a timeout of 0 and so never block.
 */
#include "win/sync_handles.h"
#include "win/testing/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "win/clock.h"
#include "win/error.h"

namespace {

TEST(SyncHandlesTest, UnnamedObjectsAreMadeAndClosed) {
  win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_NE(win::LookupHandle(mutex, win::kMutexHandleKind), nullptr);
  // A handle looked up as the wrong kind gives null, which ReleaseByKind relies on to tell the
  // kinds apart.
  EXPECT_EQ(win::LookupHandle(mutex, win::kSemaphoreHandleKind), nullptr);
  EXPECT_TRUE(win::CloseHandle(mutex));
  // The first close ended the handle, so a second one must fail and not be taken for another
  // success.
  EXPECT_FALSE(win::CloseHandle(mutex));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);

  win::HANDLE semaphore = win::CreateSemaphore(nullptr, 1, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_NE(win::LookupHandle(semaphore, win::kSemaphoreHandleKind), nullptr);
  EXPECT_TRUE(win::CloseHandle(semaphore));
}

TEST(SyncHandlesTest, BadArgumentsAreRefused) {
  struct Case {
    win::LONG initial;
    win::LONG maximum;
  };
  // The rows are an initial count above the maximum, a negative initial count, and a maximum below
  // 1.
  for (Case c : {Case{2, 1}, Case{-1, 1}, Case{0, 0}}) {
    EXPECT_EQ(win::CreateSemaphore(nullptr, c.initial, c.maximum, nullptr), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  }
  // The counts are valid here, so the name alone causes the refusal.
  EXPECT_EQ(win::CreateSemaphore(nullptr, 1, 1, "Named"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
}

}  // namespace

namespace {

enum class Op {
  Wait,       // WaitForSingleObject(handle, 0) on this thread
  OtherWait,  // the same on another thread, which gives back a mutex it got
  Release,    // ReleaseMutex, ReleaseSemaphore by 1, or SetEvent
  Reset,      // ResetEvent
};

// For waits, result is the wait code; for Release and Reset it is the BOOL answer cast to a DWORD.
struct Step {
  Op op;
  win::DWORD result;
  // RunStep's caller compares this only when it is not ERROR_SUCCESS, so steps may leave it out.
  win::DWORD error = win::ERROR_SUCCESS;  // the last error of a failed release
};

struct KindCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture. The object is made only
  // when its row runs.
  win::HANDLE (*make)();
  std::vector<Step> steps;
};

// Whatever is neither a mutex nor a semaphore is treated as an event, so a new kind needs its own
// branch before the last line.
win::BOOL ReleaseByKind(win::HANDLE handle) {
  if (win::LookupHandle(handle, win::kMutexHandleKind)) return win::ReleaseMutex(handle);
  if (win::LookupHandle(handle, win::kSemaphoreHandleKind)) return win::ReleaseSemaphore(handle, 1, nullptr);
  return win::SetEvent(handle);
}

// A mutex belongs to the thread that got it, so it has to be released inside the lambda, before
// that thread ends. A semaphore count or an auto-reset signal taken here is not given back, and
// later steps count on that. Joining before the return makes the result readable without a lock.
win::DWORD WaitOnOtherThread(win::HANDLE handle) {
  win::DWORD result = win::WAIT_FAILED;
  std::thread other([&] {
    result = win::WaitForSingleObject(handle, 0);
    if (result == win::WAIT_OBJECT_0 && win::LookupHandle(handle, win::kMutexHandleKind)) win::ReleaseMutex(handle);
  });
  other.join();
  return result;
}

win::DWORD RunStep(win::HANDLE handle, const Step& step) {
  switch (step.op) {
    case Op::Wait:
      return win::WaitForSingleObject(handle, 0);
    case Op::OtherWait:
      return WaitOnOtherThread(handle);
    case Op::Release:
      return static_cast<win::DWORD>(ReleaseByKind(handle));
    case Op::Reset:
      return static_cast<win::DWORD>(win::ResetEvent(handle));
  }
  // Reached only with a value outside the enum; no step in the table expects WAIT_FAILED, so it
  // would show as a mismatch.
  return win::WAIT_FAILED;
}

// In the Win32 API WAIT_OBJECT_0 and FALSE are both 0, so separate names show whether a step
// expects a wait code or a BOOL.
constexpr win::DWORD kGot = win::WAIT_OBJECT_0;
constexpr win::DWORD kTimeout = win::WAIT_TIMEOUT;
constexpr win::DWORD kTrue = win::TRUE;
constexpr win::DWORD kFalse = win::FALSE;

TEST(SyncHandlesTest, WaitsAndReleasesFollowEachKind) {
  // In the first row two waits make this thread own the mutex twice; one release still keeps the
  // other thread out, the second frees it, and a third fails. The semaphore goes from 1 to 0, up
  // to 2 with two releases, refuses a third, and then allows exactly two waits. An auto-reset
  // event lets one wait through for each set, while a manual-reset one stays set until it is
  // reset.
  const KindCase cases[] = {
      {"free mutex",
       [] { return win::CreateMutex(nullptr, win::FALSE, nullptr); },
       {{Op::Wait, kGot},
        {Op::Wait, kGot},
        {Op::OtherWait, kTimeout},
        {Op::Release, kTrue},
        {Op::OtherWait, kTimeout},
        {Op::Release, kTrue},
        {Op::Release, kFalse, win::ERROR_NOT_OWNER},
        {Op::OtherWait, kGot},
        {Op::Wait, kGot}}},
      {"mutex owned from the start",
       [] { return win::CreateMutex(nullptr, win::TRUE, nullptr); },
       {{Op::OtherWait, kTimeout},
        {Op::Release, kTrue},
        {Op::OtherWait, kGot},
        {Op::Release, kFalse, win::ERROR_NOT_OWNER}}},
      {"semaphore at 1 of 2",
       [] { return win::CreateSemaphore(nullptr, 1, 2, nullptr); },
       {{Op::Wait, kGot},
        {Op::Wait, kTimeout},
        {Op::OtherWait, kTimeout},
        {Op::Release, kTrue},
        {Op::Release, kTrue},
        {Op::Release, kFalse, win::ERROR_TOO_MANY_POSTS},
        {Op::OtherWait, kGot},
        {Op::Wait, kGot},
        {Op::Wait, kTimeout}}},
      {"semaphore at 0",
       [] { return win::CreateSemaphore(nullptr, 0, 1, nullptr); },
       {{Op::Wait, kTimeout}, {Op::Release, kTrue}, {Op::Wait, kGot}}},
      {"auto-reset event",
       [] { return win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr); },
       {{Op::Wait, kTimeout},
        {Op::Release, kTrue},
        {Op::OtherWait, kGot},
        {Op::Wait, kTimeout},
        {Op::Release, kTrue},
        {Op::Reset, kTrue},
        {Op::Wait, kTimeout}}},
      {"manual-reset event set from the start",
       [] { return win::CreateEvent(nullptr, win::TRUE, win::TRUE, nullptr); },
       {{Op::Wait, kGot}, {Op::OtherWait, kGot}, {Op::Wait, kGot}, {Op::Reset, kTrue}, {Op::OtherWait, kTimeout}}},
  };
  for (const KindCase& c : cases) {
    win::HANDLE handle = c.make();
    ASSERT_NE(handle, nullptr) << c.name;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      // Cleared before each step, so that the error checked below comes from this step.
      win::SetLastError(win::ERROR_SUCCESS);
      EXPECT_EQ(RunStep(handle, step), step.result) << c.name << ", step " << i;
      if (step.error != win::ERROR_SUCCESS) {
        EXPECT_EQ(win::GetLastError(), step.error) << c.name << ", step " << i;
      }
    }
    EXPECT_TRUE(win::CloseHandle(handle)) << c.name;
  }
}

// Each kind's wait is ended by another thread, in real time even when the clock is virtual.
TEST(SyncHandlesTest, AnotherThreadEndsAWaitUnderTheVirtualClock) {
  // Each object starts unavailable: the mutex is owned by this thread, the semaphore is at 0 and
  // the event is not set. The waiter can therefore only succeed through the signal.
  struct Case {
    const char* name;
    win::HANDLE handle;
    win::BOOL (*signal)(win::HANDLE);
  } const cases[] = {
      {"mutex", win::CreateMutex(nullptr, win::TRUE, nullptr), &win::ReleaseMutex},
      {"semaphore", win::CreateSemaphore(nullptr, 0, 1, nullptr),
       [](win::HANDLE h) { return win::ReleaseSemaphore(h, 1, nullptr); }},
      {"event", win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr), &win::SetEvent},
  };
  win::headless::UseVirtualClock(true);
  const win::DWORD tick = win::GetTickCount();
  for (const Case& c : cases) {
    ASSERT_NE(c.handle, nullptr) << c.name;
    win::DWORD result = win::WAIT_FAILED;
    std::thread waiter([&] { result = win::WaitForSingleObject(c.handle, 60000); });  // a safety net only
    // The signal may come before the waiter has begun to wait. The object then stays available and
    // the wait succeeds at once, so no ordering is needed.
    EXPECT_TRUE(c.signal(c.handle)) << c.name;
    waiter.join();
    EXPECT_EQ(result, win::WAIT_OBJECT_0) << c.name;
    EXPECT_TRUE(win::CloseHandle(c.handle)) << c.name;
  }
  // A wait that times out takes its time from the real clock and leaves the virtual one.
  win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(win::WaitForSingleObject(event, 50), win::WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // The 50 ms above passed on the steady clock only, so the virtual tick is still the one read at
  // the start.
  EXPECT_EQ(win::GetTickCount(), tick);
  win::CloseHandle(event);
  // The clock choice is shared by the process, so the real clock is put back for later tests.
  win::headless::UseVirtualClock(false);
}

TEST(SyncHandlesTest, ReleasesRefuseOtherKindsAndBadCounts) {
  win::HANDLE mutex = win::CreateMutex(nullptr, win::TRUE, nullptr);
  win::HANDLE semaphore = win::CreateSemaphore(nullptr, 0, 1, nullptr);
  win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  // No semaphore count is negative, so -1 still standing after the loop shows that refused calls
  // wrote nothing.
  win::LONG previous = -1;
  struct Case {
    const char* call;
    // A std::function, because these lambdas capture the handles and previous.
    std::function<win::BOOL()> run;
    win::DWORD error;
  } const cases[] = {
      {"ReleaseMutex(semaphore)", [&] { return win::ReleaseMutex(semaphore); }, win::ERROR_INVALID_HANDLE},
      {"ReleaseSemaphore(event)", [&] { return win::ReleaseSemaphore(event, 1, &previous); },
       win::ERROR_INVALID_HANDLE},
      {"SetEvent(mutex)", [&] { return win::SetEvent(mutex); }, win::ERROR_INVALID_HANDLE},
      {"ResetEvent(semaphore)", [&] { return win::ResetEvent(semaphore); }, win::ERROR_INVALID_HANDLE},
      {"ReleaseSemaphore(semaphore, 0)", [&] { return win::ReleaseSemaphore(semaphore, 0, &previous); },
       win::ERROR_INVALID_PARAMETER},
      {"ReleaseSemaphore(semaphore, 2)", [&] { return win::ReleaseSemaphore(semaphore, 2, &previous); },
       win::ERROR_TOO_MANY_POSTS},
  };
  for (const Case& c : cases) {
    win::SetLastError(win::ERROR_SUCCESS);
    EXPECT_FALSE(c.run()) << c.call;
    EXPECT_EQ(win::GetLastError(), c.error) << c.call;
  }
  EXPECT_EQ(previous, -1);  // untouched by the refused calls
  // The count is still 0, so the refused release of 2 against a maximum of 1 added nothing, not
  // even the one that would have fitted.
  EXPECT_TRUE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(win::CreateEvent(nullptr, win::TRUE, win::FALSE, "Named"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
  for (win::HANDLE handle : {mutex, semaphore, event}) EXPECT_TRUE(win::CloseHandle(handle));
}

}  // namespace
