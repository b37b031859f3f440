#pragma once
// The client's stream mutex: a mutex of one futex word. Taking it when free and leaving
// it when nobody waits are one atomic instruction each, inline, where std::mutex calls
// into the C library: the streaming operations take it several times in every
// instance's block. A thread that finds it held looks again for a bounded while (other
// audio threads hold it for microseconds), then sleeps in the kernel until it is left,
// as with std::mutex. Not recursive; meets BasicLockable (std::lock_guard).
#include <atomic>

class StreamMutex {
 public:
  void lock() {
    int expected = kFree;
    if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) LockContended();
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kHeldAndWaited) WakeOne();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kHeldAndWaited = 2;
  // Looks before sleeping, each after a pause.
  static constexpr int kSpinLooks = 2000;

  void LockContended();
  void WakeOne();

  std::atomic<int> state_{kFree};
};
