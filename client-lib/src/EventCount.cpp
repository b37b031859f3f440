#include "EventCount.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "QuorvinExport.h"

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel waits on the word itself");

std::uint32_t* Word(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

}  // namespace

// A waiter marks the word, then sleeps only while the word is still as it marked it (the
// kernel compares): an Add after the mark sees the mark and wakes the sleepers, and one
// between the mark and the sleep changed the word, so the waiter does not sleep. Any
// wake-up looks at the count again.
QUORVIN_AUDIO_PATH bool EventCount::AwaitPast(std::uint32_t seen, std::chrono::nanoseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  for (int look = 0; look < kSpinLooks; ++look) {
    if (Count() != seen) return true;
    __builtin_ia32_pause();
  }
  for (;;) {
    const std::uint32_t marked = word_.fetch_or(kSleepers, std::memory_order_acquire) | kSleepers;
    if (marked >> kCountShift != seen) return true;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::nanoseconds::zero()) return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec relative{static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
    ::syscall(SYS_futex, Word(word_), FUTEX_WAIT_PRIVATE, marked, &relative, nullptr, 0);
  }
}

// The mark comes off before the wake: a waiter that marks the word again afterwards
// sleeps on its new mark, which the next Add sees.
QUORVIN_AUDIO_PATH void EventCount::WakeAll() {
  word_.fetch_and(~kSleepers, std::memory_order_relaxed);
  ::syscall(SYS_futex, Word(word_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
