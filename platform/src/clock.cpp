#include "win/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "tick_clock.h"
#include "win/testing/clock.h"
#include "win/testing/sleep_observer.h"

namespace win {

using detail::TickClock;

namespace {

std::mutex g_observerMutex;
std::function<void(DWORD)> g_sleepObserver;
std::atomic<bool> g_observed{false};  // spares every Sleep the mutex while no test watches

void NotifySleep(DWORD ms) {
  if (!g_observed.load(std::memory_order_acquire)) return;
  std::function<void(DWORD)> observer;
  {
    std::lock_guard lock(g_observerMutex);
    observer = g_sleepObserver;
  }
  if (observer) observer(ms);
}

}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(TickClock::Instance().Now()); }

std::uint64_t GetTickCount64() { return TickClock::Instance().Now(); }

void Sleep(DWORD ms) {
  NotifySleep(ms);
  // Real time under either clock: whatever the caller waits for runs on a real thread.
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace testing {

void SetSleepObserver(std::function<void(DWORD ms)> observer) {
  std::lock_guard lock(g_observerMutex);
  g_observed.store(static_cast<bool>(observer), std::memory_order_release);
  g_sleepObserver = std::move(observer);
}

}  // namespace testing

namespace headless {

void UseVirtualClock(bool on) { TickClock::Instance().UseVirtual(on); }

bool IsVirtualClock() { return TickClock::Instance().IsVirtual(); }

void AdvanceClock(DWORD ms) { TickClock::Instance().Advance(ms); }

void SetVirtualTime(std::uint64_t tick) { TickClock::Instance().SetVirtualNow(tick); }

}  // namespace headless
}  // namespace win
