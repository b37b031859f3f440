/*
 * Picks the next message for a thread and, if asked, waits for one. BuildFilter turns the caller's
 * arguments into a filter, Retrieve makes one pass over the sources, and WaitAndRetrieve repeats
 * it, either jumping the virtual clock to the next due event or sleeping until the queue changes.
 * The time of the last message is kept per thread.
 */
#include "retrieval.h"

#include <algorithm>
#include <chrono>

#include "message_hooks.h"
#include "pump_limits.h"
#include "tick_clock.h"
#include "win/error.h"
#include "win/testing/clock.h"

namespace win::detail {

namespace {

using std::chrono::milliseconds;

thread_local LONG t_messageTime = 0;

// An empty side means nothing is scheduled there, so the other decides.
std::optional<std::uint64_t> Earliest(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

LONG LastMessageTime() { return t_messageTime; }

bool BuildFilter(HWND hwnd, UINT min, UINT max, MessageFilter& filter) {
  filter.min = min;
  filter.max = max;
  if (hwnd == nullptr) {
    filter.windows = MessageFilter::Windows::Any;
  } else if (hwnd == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
    filter.windows = MessageFilter::Windows::ThreadOnly;
  } else {
    if (Hooks().WindowThread(hwnd) == 0) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    filter.windows = MessageFilter::Windows::Listed;
    filter.listed = Hooks().FilterWindows(hwnd);
  }
  return true;
}

bool Retrieve(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG& out) {
  MessageHooks& hooks = Hooks();
  const DWORD thread = queue.ThreadId();
  hooks.Poll(thread);
  const std::uint64_t now = TickClock::Instance().Now();
  // The order of the operands is the priority of the sources. || stops at the first hit, so one
  // call takes at most one message.
  bool found = queue.TakePosted(filter, remove, out) || hooks.TakeInput(thread, filter, remove, out) ||
               queue.TakeQuit(remove, now, out) || hooks.TakePaint(thread, filter, remove, out) ||
               queue.TakeTimer(filter, remove, now, out);
  if (found) t_messageTime = static_cast<LONG>(out.time);
  return found;
}

std::optional<std::uint64_t> NextScheduled(ThreadQueue& queue, const MessageFilter& filter) {
  return Earliest(queue.NextTimerDue(filter), Hooks().NextEventTime(queue.ThreadId()));
}

bool WaitAndRetrieve(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG& out) {
  TickClock& clock = TickClock::Instance();
  const auto realStart = std::chrono::steady_clock::now();
  for (;;) {
    // Read before the attempt, so that a change arriving between a failed Retrieve and the wait is
    // not missed.
    const std::uint64_t seen = queue.Generation();
    if (Retrieve(queue, filter, remove, out)) return true;
    const std::uint64_t now = clock.Now();
    const std::optional<std::uint64_t> next = NextScheduled(queue, filter);
    if (clock.IsVirtual()) {
      // Only a strictly later time moves the clock; something already due that Retrieve did not
      // deliver falls to the bounded wait instead of looping at once.
      if (next && *next > now) {
        clock.AdvanceTo(*next);
        continue;
      }
      // Only another thread can bring something now: wait for it in real time, bounded.
      auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - realStart);
      auto limit = milliseconds(headless::WatchdogLimit());
      if (waited >= limit) {
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      queue.WaitForChange(seen, std::min(kVirtualWaitSlice, limit - waited));
    } else {
      // Something already due waits 1 ms rather than spinning; something due in 5 ms waits 5,
      // capped by the slice.
      std::uint64_t wait = next ? (*next > now ? *next - now : 1) : kRealWaitSlice.count();
      queue.WaitForChange(seen, milliseconds(std::min<std::uint64_t>(wait, kRealWaitSlice.count())));
    }
  }
}

}  // namespace win::detail
