/*
 * Exercises the per-thread message queue: posting, filtered reading, the quit message, timers and
 * the pump functions. Many timing tests switch to a virtual clock, so that ticks can be compared
 * exactly, and set a watchdog limit that ends waits nothing else would end. A thread must own a
 * queue before others can post to it, which MakeQueue and QueueThread take care of. FakeWindows
 * takes the place of the window side through the message hooks, so filters, dispatch and window
 * timers can be checked with made-up handles.
 */
#include "win/message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "win/clock.h"
#include "win/error.h"
#include "win/testing/clock.h"
#include "win/testing/message_hooks.h"
#include "win/window.h"

using namespace win;

namespace {

// As a filter, this handle selects only messages posted without a window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Peeking is what gives the calling thread its queue; PM_NOREMOVE leaves any message already
// waiting in place.
void MakeQueue() {
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// A thread that owns a queue and stays alive until released; it reports its id.
class QueueThread {
 public:
  // Returns only once the id is published. The thread stores it after MakeQueue, so a caller can
  // post to id() at once.
  QueueThread() {
    thread_ = std::thread([this] {
      MakeQueue();
      id_ = GetCurrentThreadId();
      while (!stop_) std::this_thread::yield();
    });
    while (id_ == 0) std::this_thread::yield();
  }
  ~QueueThread() {
    // Must come before the join, since the thread loops until it sees the flag.
    stop_ = true;
    thread_.join();
  }
  DWORD id() const { return id_; }

 private:
  std::atomic<DWORD> id_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(Messages, PostsFromOtherThreadsArriveInOrderAndRangeFiltersSelect) {
  MakeQueue();
  const DWORD self = GetCurrentThreadId();
  std::vector<std::thread> posters;
  for (UINT t = 0; t < 4; ++t) {
    posters.emplace_back([=] {
      // Each thread has its own message number and counts up in wParam, as only the order within
      // one poster is fixed; the four threads may interleave freely.
      for (WPARAM i = 0; i < 100; ++i) ASSERT_TRUE(PostThreadMessage(self, WM_USER + t, i, 0));
    });
  }
  for (auto& poster : posters) poster.join();

  MSG msg;
  WPARAM expected = 0;
  // Equal lower and upper bounds pick out a single message number and leave the other three in the
  // queue.
  while (PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE)) {
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_EQ(msg.wParam, expected++);
  }
  EXPECT_EQ(expected, 100u);
  std::map<UINT, WPARAM> next;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_NE(msg.message, WM_USER + 2);
    // A new map entry starts at 0, so each remaining number must begin at 0 and rise without gaps.
    EXPECT_EQ(msg.wParam, next[msg.message]++);
  }
  EXPECT_EQ(next.size(), 3u);
  for (const auto& [message, count] : next) EXPECT_EQ(count, 100u) << message;
}

TEST(Messages, NoRemoveKeepsTheMessage) {
  ASSERT_TRUE(PostMessage(nullptr, WM_APP, 7, 8));
  MSG msg;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.lParam, 8);
  }
  ASSERT_TRUE(PeekMessage(&msg, kThreadOnly, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Messages, OrderIsPostedThenQuitThenTimer) {
  headless::UseVirtualClock(true);
  ASSERT_NE(SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {}), 0u);
  // Five periods of 100 have passed, yet only one WM_TIMER is expected: missed ticks do not pile
  // up.
  headless::AdvanceClock(500);
  // Posted ahead of the two messages below, but it has to come out after them.
  PostQuitMessage(4);
  PostMessage(nullptr, WM_USER, 1, 0);
  PostMessage(nullptr, WM_COMMAND, 2, 0);

  // The limit of 6 in the loop leaves room to notice extra messages, while keeping a faulty queue
  // from looping for good.
  std::vector<UINT> order;
  MSG msg;
  while (order.size() < 6 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_COMMAND, WM_QUIT, WM_TIMER}));
}

TEST(Messages, QuitIsTakenWhateverTheFilter) {
  PostQuitMessage(9);
  MSG msg;
  // Neither the window filter nor the range would match WM_QUIT.
  ASSERT_TRUE(PeekMessage(&msg, kThreadOnly, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // taken once
}

TEST(Messages, GetMessageReturnsZeroOnQuitAndMinusOneOnError) {
  PostMessage(nullptr, WM_USER, 0, 0);
  PostQuitMessage(42);
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(static_cast<int>(msg.wParam), 42);

  EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HWND notAWindow = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(GetMessage(&msg, notAWindow, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PeekMessage(&msg, notAWindow, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(notAWindow, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Messages, GetMessageWakesForAPostFromAnotherThread) {
  headless::UseVirtualClock(true);
  // A high limit, so that the watchdog does not end the wait while the poster sleeps for 30 ms of
  // real time.
  headless::SetWatchdogLimit(20000);
  MakeQueue();
  const DWORD self = GetCurrentThreadId();
  std::thread poster([=] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostThreadMessage(self, WM_APP + 1, 0, 0);
  });
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_APP + 1);
  poster.join();
}

TEST(Messages, MessageTimeIsTheTickWhenQueued) {
  headless::UseVirtualClock(true);
  headless::SetVirtualTime(70000);
  PostMessage(nullptr, WM_USER, 0, 0);
  headless::AdvanceClock(300);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  // The stamp is taken when posting, so the 300 ticks added before reading must not show.
  EXPECT_EQ(msg.time, 70000u);
  EXPECT_EQ(GetMessageTime(), 70000);
}

TEST(Messages, PostingFailsForThreadsWithoutQueueAndWhenFull) {
  EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

  DWORD ended = 0;
  std::thread([&] {
    MakeQueue();
    ended = GetCurrentThreadId();
  }).join();
  // The thread did own a queue, but it went away when the thread ended.
  EXPECT_FALSE(PostThreadMessage(ended, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

  QueueThread target;
  // The target never reads, so its queue fills up. The cap of 20000 ends the loop even if no post
  // is refused; 10000 are expected to fit.
  int posted = 0;
  while (posted < 20000 && PostThreadMessage(target.id(), WM_USER, 0, 0)) ++posted;
  EXPECT_EQ(posted, 10000);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
}

TEST(Messages, WaitsEndOnTheWatchdogUnderTheVirtualClock) {
  headless::UseVirtualClock(true);
  headless::SetWatchdogLimit(100);
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Cleared so that the second ERROR_TIMEOUT must come from WaitMessage.
  SetLastError(0);
  EXPECT_FALSE(WaitMessage());
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

struct PumpCase {
  const char* name;
  bool virtualClock;
};
// Found by GoogleTest, which then shows the case name instead of raw bytes.
void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }

class IdlePumps : public ::testing::TestWithParam<PumpCase> {};

TEST_P(IdlePumps, ReturnByTheirDeadline) {
  headless::UseVirtualClock(GetParam().virtualClock);
  headless::SetWatchdogLimit(5000);
  std::uint64_t start = GetTickCount64();
  EXPECT_TRUE(PumpMessages(0));
  EXPECT_TRUE(PumpMessages(60));
  EXPECT_GE(GetTickCount64() - start, 60u);
  EXPECT_FALSE(PumpUntil([] { return false; }, 60));
  EXPECT_GE(GetTickCount64() - start, 120u);
  // The condition already holds and the queue is idle, so this call and the next must return at
  // once despite the long limit; otherwise the total would go past 120.
  EXPECT_TRUE(PumpUntil([] { return true; }, 60000));
  EXPECT_TRUE(PumpUntilIdle(60000));
  if (GetParam().virtualClock) {
    EXPECT_EQ(GetTickCount64() - start, 120u);  // exact virtual deadlines
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, IdlePumps, ::testing::Values(PumpCase{"Real", false}, PumpCase{"Virtual", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pumps, LeaveQuitForTheOuterLoop) {
  PostMessage(nullptr, WM_USER, 0, 0);
  PostQuitMessage(3);
  // A pump that meets the quit message returns false and leaves it in the queue, so the GetMessage
  // below still gets it.
  EXPECT_FALSE(PumpMessages(1000));
  EXPECT_FALSE(PumpUntilIdle(1000));
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // the user message was pumped
}

TEST(Pumps, PumpUntilWaitsForOtherThreadsUnderTheVirtualClock) {
  headless::UseVirtualClock(true);
  MakeQueue();
  const DWORD self = GetCurrentThreadId();
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ready = true;
    // The flag is set before the post, so the pump finds it true when this otherwise empty message
    // wakes it.
    PostThreadMessage(self, WM_NULL, 0, 0);
  });
  EXPECT_TRUE(PumpUntil([&] { return ready.load(); }, 20000));
  worker.join();
}

// A stand-in for the window area: two windows of this thread, the second a child of
// the first, whose procedure records calls and can keep re-posting.
class FakeWindows : public win::testing::MessageHooks {
 public:
  static inline const HWND kParent = reinterpret_cast<HWND>(0x1000);
  static inline const HWND kChild = reinterpret_cast<HWND>(0x1001);
  static inline const HWND kOther = reinterpret_cast<HWND>(0x2000);

  explicit FakeWindows(DWORD thread) : thread_(thread) {}
  // Answers 0 for any other handle, which DispatchToWindow takes as not one of its windows.
  DWORD WindowThread(HWND hwnd) override { return hwnd == kParent || hwnd == kChild || hwnd == kOther ? thread_ : 0; }
  std::vector<HWND> FilterWindows(HWND hwnd) override {
    if (hwnd == kParent) return {kParent, kChild};
    return {hwnd};
  }
  bool DispatchToWindow(const MSG& msg, LRESULT& result) override {
    if (WindowThread(msg.hwnd) == 0) return false;
    calls.push_back(msg);
    // The queue gets a new message for each one handled, so it never runs empty.
    if (repost) PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // An arbitrary value that the caller of DispatchMessage must get back.
    result = 77;
    return true;
  }

  std::vector<MSG> calls;
  bool repost = false;

 private:
  DWORD thread_;
};

class WindowHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeQueue();
    win::testing::InstallMessageHooks(&windows_);
  }
  // Passing null brings the regular hooks back, and must happen before windows_ is destroyed, as
  // the queue would otherwise keep a dangling pointer.
  void TearDown() override { win::testing::InstallMessageHooks(nullptr); }
  FakeWindows windows_{GetCurrentThreadId()};
};

TEST_F(WindowHooks, WindowFilterTakesTheWindowAndItsChildren) {
  PostMessage(FakeWindows::kOther, WM_USER, 1, 0);
  PostMessage(nullptr, WM_USER, 2, 0);
  PostMessage(FakeWindows::kChild, WM_USER, 3, 0);
  PostMessage(FakeWindows::kParent, WM_USER, 4, 0);

  MSG msg;
  std::vector<WPARAM> taken;
  while (PeekMessage(&msg, FakeWindows::kParent, 0, 0, PM_REMOVE)) taken.push_back(msg.wParam);
  // Messages 1 and 2, for another window and for no window, are passed over, and the rest keep
  // their posting order.
  EXPECT_EQ(taken, (std::vector<WPARAM>{3, 4}));
  ASSERT_TRUE(PeekMessage(&msg, kThreadOnly, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, FakeWindows::kOther);
  EXPECT_EQ(DispatchMessage(&msg), 77);
  ASSERT_EQ(windows_.calls.size(), 1u);
  EXPECT_EQ(windows_.calls[0].wParam, 1u);
}

// A test that removes its stand-in hooks gives the windows of later tests theirs back.
TEST(MessageHooksRemoved, WindowsGetTheirOwnHooksBack) {
  FakeWindows fake{GetCurrentThreadId()};
  win::testing::InstallMessageHooks(&fake);
  win::testing::InstallMessageHooks(nullptr);
  // Static because a lambda without captures is needed as a window procedure; set to 0 separately
  // so that repeated runs in one process start afresh.
  static int calls = 0;
  calls = 0;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_USER) ++calls;
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "HooksBack";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "HooksBack", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  PostMessage(window, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, window, 0, 0, PM_REMOVE));
  DispatchMessage(&msg);
  EXPECT_EQ(calls, 1);
  DestroyWindow(window);
}

TEST_F(WindowHooks, WindowTimersPostToTheWindowAndStopWithIt) {
  headless::UseVirtualClock(true);
  ASSERT_NE(SetTimer(FakeWindows::kParent, 5, 100, nullptr), 0u);
  ASSERT_TRUE(PumpMessages(350));
  // A period of 100 falls due at 100, 200 and 300 within 350 ticks, hence three calls.
  ASSERT_EQ(windows_.calls.size(), 3u);
  EXPECT_EQ(windows_.calls[0].message, WM_TIMER);
  EXPECT_EQ(windows_.calls[0].hwnd, FakeWindows::kParent);
  EXPECT_EQ(windows_.calls[0].wParam, 5u);
  win::testing::DropWindowTimers(FakeWindows::kParent);
  ASSERT_TRUE(PumpMessages(1000));
  EXPECT_EQ(windows_.calls.size(), 3u);
  // Dropping the window's timers removed this one already, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(FakeWindows::kParent, 5));
}

TEST_F(WindowHooks, EndlessRepostingCannotHoldAPump) {
  windows_.repost = true;
  PostMessage(FakeWindows::kParent, WM_USER, 0, 0);
  headless::UseVirtualClock(false);
  EXPECT_TRUE(PumpMessages(30));  // the real deadline ends it
  headless::UseVirtualClock(true);
  headless::SetWatchdogLimit(100);
  EXPECT_FALSE(PumpMessages(1000));  // virtual time stands still: the watchdog ends it
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Idle is never reached while each dispatch posts again, so this pump has to give up too.
  EXPECT_FALSE(PumpUntilIdle(1000));
}
