/*
 * Runs the calling thread's message loop for a bounded time: to a deadline, until a condition
 * holds, or until no event is coming. All three go through RunPump(), which dispatches one message
 * per turn and, when none is ready, waits on the queue under the real clock or moves the virtual
 * clock forward. The public functions turn its PumpEnd into their own results.
 */
#include <algorithm>
#include <atomic>
#include <chrono>

#include "message_hooks.h"
#include "pump_limits.h"
#include "queue_registry.h"
#include "retrieval.h"
#include "tick_clock.h"
#include "win/error.h"
#include "win/message.h"
#include "win/testing/clock.h"

namespace win {

using detail::CurrentQueue;
using detail::Hooks;
using detail::MessageFilter;
using detail::ThreadQueue;
using detail::TickClock;
using std::chrono::milliseconds;

namespace {

// Relaxed access is enough for a lone number that orders no other data.
std::atomic<DWORD> g_watchdogMs{detail::kDefaultWatchdogMs};

enum class PumpGoal { RunFor, Until, Idle };
enum class PumpEnd { Done, Deadline, Quit, Watchdog, NoQueue };

PumpEnd RunPump(PumpGoal goal, const std::function<bool()>& done, DWORD timeoutMs) {
  ThreadQueue* queue = CurrentQueue();
  if (queue == nullptr) return PumpEnd::NoQueue;
  TickClock& clock = TickClock::Instance();
  const bool virtualClock = clock.IsVirtual();
  const std::uint64_t deadline = clock.Now() + timeoutMs;
  const auto realStart = std::chrono::steady_clock::now();
  auto realElapsed = [&] {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - realStart);
  };
  // Read once, so a new limit applies from the next pump on.
  const milliseconds watchdog(headless::WatchdogLimit());
  const MessageFilter everything;

  for (;;) {
    if (goal == PumpGoal::Until && done && done()) return PumpEnd::Done;
    // Virtual time says nothing about real time spent, so this limit uses the steady clock. It is
    // tested between messages and cannot interrupt a running handler.
    if (virtualClock && realElapsed() >= watchdog) {
      SetLastError(ERROR_TIMEOUT);
      return PumpEnd::Watchdog;
    }
    // Taken before looking for a message, so a change arriving between an empty look and the wait
    // below is noticed rather than slept through.
    const std::uint64_t seen = queue->Generation();
    MSG msg;
    if (detail::Retrieve(*queue, everything, true, msg)) {
      if (msg.message == WM_QUIT) {
        queue->PostQuit(static_cast<int>(msg.wParam));  // for the outer loop
        return PumpEnd::Quit;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      // What is due exactly at the deadline still runs; a stream of messages does not
      // keep the pump past it.
      if (clock.Now() > deadline) return PumpEnd::Deadline;
      continue;
    }

    const std::optional<std::uint64_t> nextEvent = Hooks().NextEventTime(queue->ThreadId());
    if (goal == PumpGoal::Idle && !nextEvent) return PumpEnd::Done;
    const std::uint64_t now = clock.Now();
    if (now >= deadline) return PumpEnd::Deadline;
    const std::optional<std::uint64_t> next = detail::NextScheduled(*queue, everything);

    if (!virtualClock) {
      std::uint64_t wakeAt = next ? std::min(*next, deadline) : deadline;
      // At least 1 ms avoids a busy loop; the upper limit makes the loop come round to test its
      // condition again.
      std::uint64_t wait =
          std::clamp<std::uint64_t>(wakeAt > now ? wakeAt - now : 1, 1, detail::kRealWaitSlice.count());
      queue->WaitForChange(seen, milliseconds(wait));
      continue;
    }
    if (next && *next <= deadline) {
      // Moves at least one tick even when the next event is already due: at 100 with an event for
      // 100 it goes to 101. Otherwise the loop could spin without time passing.
      clock.AdvanceTo(std::max(*next, now + 1));
      continue;
    }
    if (goal == PumpGoal::Until && done) {
      // The condition may depend on other threads: give them real time, bounded.
      milliseconds bound = std::min(milliseconds(timeoutMs), watchdog);
      milliseconds waited = realElapsed();
      if (waited < bound) {
        queue->WaitForChange(seen, std::min(detail::kVirtualWaitSlice, bound - waited));
        continue;
      }
    }
    // Nothing is due by the deadline, so jump there. The next turn tests the condition and looks
    // for messages once more before ending.
    clock.AdvanceTo(deadline);
  }
}

}  // namespace

// TRUE means the full time was pumped; a quit message or the watchdog gives FALSE.
BOOL PumpMessages(DWORD maxMs) {
  PumpEnd end = RunPump(PumpGoal::RunFor, nullptr, maxMs);
  if (end == PumpEnd::NoQueue) SetLastError(ERROR_INVALID_THREAD_ID);
  return end == PumpEnd::Deadline ? TRUE : FALSE;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  PumpEnd end = RunPump(PumpGoal::Until, done, timeoutMs);
  if (end == PumpEnd::Done) return true;
  // The pump can end right after dispatching a message that made the condition true, so it is
  // asked once more.
  return done && done();
}

bool PumpUntilIdle(DWORD timeoutMs) { return RunPump(PumpGoal::Idle, nullptr, timeoutMs) == PumpEnd::Done; }

namespace headless {

void SetWatchdogLimit(DWORD realMs) { g_watchdogMs.store(realMs, std::memory_order_relaxed); }

DWORD WatchdogLimit() { return g_watchdogMs.load(std::memory_order_relaxed); }

}  // namespace headless
}  // namespace win
