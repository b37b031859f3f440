/*
 * Checks when timers fire, on which thread and at what tick, mostly under a virtual clock. A test
 * sets the clock, creates timers, pumps messages and compares what the callbacks recorded.
 * AdvanceClock only moves the time, while pumping is what runs the callbacks. The fire list and
 * the counter are globals, since a timer callback gets no pointer to test data, and expected list
 * sizes count from an empty list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "win/clock.h"
#include "win/error.h"
#include "win/message.h"
#include "win/testing/clock.h"
#include "win/window.h"

using namespace win;

namespace {

struct Fire {
  HWND hwnd;
  UINT message;
  UINT_PTR id;
  DWORD tick;
  DWORD thread;
};

std::vector<Fire> g_fires;
std::atomic<int> g_count{0};

// Runs on the thread that dispatches the timer and notes its id, which lets a test prove where the
// callback ran. The vector has no lock, so two threads must not record at once.
void Record(HWND hwnd, UINT message, UINT_PTR id, DWORD tick) {
  g_fires.push_back({hwnd, message, id, tick, GetCurrentThreadId()});
  ++g_count;
}

void Count(HWND, UINT, UINT_PTR, DWORD) { ++g_count; }

void UseVirtualClockAt(std::uint64_t tick) {
  headless::UseVirtualClock(true);
  headless::SetVirtualTime(tick);
}

}  // namespace

TEST(ThreadTimers, ElevenVirtualSecondsGiveElevenTicks) {
  UseVirtualClockAt(100000);
  headless::SetWatchdogLimit(5000);  // a pump that waited in real time would stop here
  UINT_PTR id = SetTimer(nullptr, 0, 1000, Record);
  ASSERT_NE(id, 0u);
  // Starting at 100000 with a period of 1000, ticks fall at 101000 up to 111000. The last is due
  // exactly when the pump ends and still counts.
  ASSERT_TRUE(PumpMessages(11000));
  ASSERT_EQ(g_fires.size(), 11u);
  for (size_t i = 0; i < g_fires.size(); ++i) {
    EXPECT_EQ(g_fires[i].hwnd, nullptr);
    EXPECT_EQ(g_fires[i].message, WM_TIMER);
    EXPECT_EQ(g_fires[i].id, id);
    EXPECT_EQ(g_fires[i].tick, 100000u + 1000u * (i + 1));
  }
}

TEST(ThreadTimers, IdsAreUniqueAndResettable) {
  UseVirtualClockAt(0);
  std::set<UINT_PTR> ids;
  for (int i = 0; i < 20; ++i) ids.insert(SetTimer(nullptr, 0, 1000, Count));
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.count(0), 0u);
  for (UINT_PTR id : ids) ASSERT_TRUE(KillTimer(nullptr, id));

  UINT_PTR id = SetTimer(nullptr, 0, 1000, Record);
  // At 900 the timer is set again with a period of 300, so it is due at 1200 and no longer at
  // 1000. The pump ends at 1200, giving one recorded fire; the other timer made below uses Count
  // and adds nothing to the list.
  headless::AdvanceClock(900);
  EXPECT_EQ(SetTimer(nullptr, id, 300, Record), id);                   // reset: next due 300 from now
  EXPECT_NE(SetTimer(nullptr, id + 100000, 300, Count), id + 100000);  // not live: a new id
  ASSERT_TRUE(PumpMessages(300));
  ASSERT_EQ(g_fires.size(), 1u);
  EXPECT_EQ(g_fires[0].tick, 1200u);
}

TEST(ThreadTimers, FireOnlyInsideTheCreatorsPump) {
  UseVirtualClockAt(0);
  UINT_PTR id = SetTimer(nullptr, 0, 100, Record);
  headless::AdvanceClock(2000);
  EXPECT_TRUE(g_fires.empty());

  MSG stolen{};
  // Neither pumping nor peeking on another thread may see this thread's timer, however long it is
  // overdue.
  std::thread other([&] {
    EXPECT_TRUE(PumpMessages(2000));
    EXPECT_FALSE(PeekMessage(&stolen, nullptr, 0, 0, PM_REMOVE));
    // Even a copy of the timer's message does not run it on this thread.
    MSG copy{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&Record), 0, {0, 0}};
    DispatchMessage(&copy);
  });
  other.join();
  EXPECT_TRUE(g_fires.empty());

  // A pump of 0 handles what is already due. Many periods have passed, yet the timer fires once.
  ASSERT_TRUE(PumpMessages(0));
  ASSERT_EQ(g_fires.size(), 1u);
  EXPECT_EQ(g_fires[0].thread, GetCurrentThreadId());
}

TEST(ThreadTimers, ALatePumpFindsOnlyOnePendingTick) {
  UseVirtualClockAt(0);
  UINT_PTR id = SetTimer(nullptr, 0, 100, Record);
  headless::AdvanceClock(1050);  // ten periods late
  MSG msg;
  // PM_NOREMOVE leaves the message in place, so both rounds find the same pending tick.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
  }
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, id);
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&Record));
  // Ten periods passed by 1050, but missed ticks are merged into the one just removed.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PumpMessages(0));
  EXPECT_TRUE(g_fires.empty());  // the removed message was never dispatched
  EXPECT_TRUE(PumpMessages(100));
  EXPECT_EQ(g_fires.size(), 1u);  // the next period, not a backlog
}

TEST(ThreadTimers, KillFromAnotherThreadStopsEvenAGeneratedTick) {
  UseVirtualClockAt(0);
  UINT_PTR id = SetTimer(nullptr, 0, 100, Record);
  headless::AdvanceClock(200);
  MSG msg;
  // Takes the tick out of the queue before the timer is killed, so only a check at dispatch can
  // keep the callback from running.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_TIMER);
  BOOL killed = FALSE;
  std::thread([&] { killed = KillTimer(nullptr, id); }).join();
  EXPECT_TRUE(killed);
  DispatchMessage(&msg);
  EXPECT_TRUE(PumpMessages(1000));
  EXPECT_TRUE(g_fires.empty());
  EXPECT_FALSE(KillTimer(nullptr, id));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

namespace {
UINT_PTR g_first = 0;
UINT_PTR g_victim = 0;
UINT_PTR g_created = 0;

void SecondProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick) { Record(hwnd, message, id, tick); }

// Kills its own timer and another that is due at the same moment, then starts a new one, all from
// inside a callback. The pump must therefore not rely on a list of due timers gathered beforehand.
void FirstProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick) {
  Record(hwnd, message, id, tick);
  KillTimer(nullptr, g_first);
  KillTimer(nullptr, g_victim);
  g_created = SetTimer(nullptr, 0, 50, SecondProc);
}
}  // namespace

TEST(ThreadTimers, ProcsMayKillAndCreateTimers) {
  UseVirtualClockAt(0);
  g_first = SetTimer(nullptr, 0, 100, FirstProc);
  g_victim = SetTimer(nullptr, 0, 100, Record);  // due together with the first
  // FirstProc runs at 100 and the victim never does. The new timer with period 50 fires at 150 and
  // 200, and its next tick at 250 lies past the end at 220.
  ASSERT_TRUE(PumpMessages(220));
  ASSERT_EQ(g_fires.size(), 3u);
  EXPECT_EQ(g_fires[0].id, g_first);
  EXPECT_EQ(g_fires[1].id, g_created);
  EXPECT_EQ(g_fires[1].tick, 150u);
  EXPECT_EQ(g_fires[2].id, g_created);
  EXPECT_EQ(g_fires[2].tick, 200u);
}

TEST(ThreadTimers, DieWithTheirThread) {
  UINT_PTR orphan = 0;
  DWORD thread = 0;
  std::thread([&] {
    orphan = SetTimer(nullptr, 0, 100, Count);
    thread = GetCurrentThreadId();
  }).join();
  // The id shows that the timer did exist, so the failures below come from its thread having
  // ended.
  ASSERT_NE(orphan, 0u);
  EXPECT_FALSE(KillTimer(nullptr, orphan));
  EXPECT_FALSE(PostThreadMessage(thread, WM_USER, 0, 0));
}

TEST(ThreadTimers, FireAcrossTheTickWrap) {
  // Starts at 0xFFFFFFF0. Ten later is 0xFFFFFFFA; twenty later passes 2^32 and reads as 4, and
  // thirty later as 14. Due times must survive this wrap.
  UseVirtualClockAt(0xFFFFFFFFull - 15);
  SetTimer(nullptr, 0, 10, Record);
  ASSERT_TRUE(PumpMessages(30));
  ASSERT_EQ(g_fires.size(), 3u);
  EXPECT_EQ(g_fires[0].tick, 0xFFFFFFFAu);
  EXPECT_EQ(g_fires[1].tick, 4u);
  EXPECT_EQ(g_fires[2].tick, 14u);
}

TEST(ThreadTimers, RealClockTimersFireInsideThePump) {
  headless::UseVirtualClock(false);
  SetTimer(nullptr, 0, 20, Count);
  // Three periods take about 60 ms; the 10000 is only an upper bound for a slow machine.
  EXPECT_TRUE(PumpUntil([] { return g_count >= 3; }, 10000));
  EXPECT_GE(g_count.load(), 3);
}

TEST(ThreadTimers, GetMessageMovesTheVirtualClockToTheNextTimer) {
  UseVirtualClockAt(1000);
  headless::SetWatchdogLimit(100);
  UINT_PTR id = SetTimer(nullptr, 0, 5000, Record);
  MSG msg;
  // Nothing is due at 1000, so GetMessage jumps the virtual clock to 6000, where the timer is due,
  // and does not wait in real time. It hands the message over without running Record;
  // DispatchMessage does that.
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, id);
  EXPECT_EQ(GetTickCount64(), 6000u);
  DispatchMessage(&msg);
  EXPECT_EQ(g_fires.size(), 1u);
}

TEST(WindowTimers, ATimerSetBeforeTheFirstPumpFires) {
  UseVirtualClockAt(1000);
  // Earlier cases in this process counted too.
  g_count = 0;
  // A fresh thread, so that nothing has made its queue yet.
  std::thread([] {
    WNDCLASS wc{};
    // The timer has no callback, so its ticks reach the window procedure as WM_TIMER and are
    // counted here.
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_TIMER) ++g_count;
      return DefWindowProc(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = "EarlyTimer";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "EarlyTimer", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(SetTimer(window, 1, 50, nullptr), 0u);
    // From 1000 to 1175 a period of 50 gives ticks at 1050, 1100 and 1150, hence the count of 3.
    PumpMessages(175);
    EXPECT_EQ(g_count.load(), 3);
    DestroyWindow(window);
  }).join();
}
