#pragma once
// A count of events other threads wait on, each for a bounded while: one futex word.
// Counting one is an atomic add, inline, with a system call only when a thread sleeps on
// the count. A waiter looks again for a few microseconds, then sleeps in the kernel until
// the count moves or its time is up, where a busy look would take a core from the thread
// it waits for. No allocation and no lock: usable on the audio threads.
#include <atomic>
#include <chrono>
#include <cstdint>

class EventCount {
 public:
  // Where the count stands, for AwaitPast; it wraps at 2^31.
  std::uint32_t Count() const { return word_.load(std::memory_order_acquire) >> kCountShift; }
  // One event: what the counting thread did before is seen by the waiters it wakes.
  void Add() {
    if (word_.fetch_add(kOne, std::memory_order_release) & kSleepers) WakeAll();
  }
  // Waits, at most `longest`, for the count to move past `seen`; true when it did.
  bool AwaitPast(std::uint32_t seen, std::chrono::nanoseconds longest);

 private:
  // The low bit tells that a thread sleeps or is about to; the count is above it.
  static constexpr std::uint32_t kSleepers = 1;
  static constexpr int kCountShift = 1;
  static constexpr std::uint32_t kOne = 1u << kCountShift;
  // Looks before sleeping, each after a pause: a few microseconds at most.
  static constexpr int kSpinLooks = 100;

  void WakeAll();

  std::atomic<std::uint32_t> word_{0};
};
