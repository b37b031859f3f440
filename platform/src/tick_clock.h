#pragma once
// The clock object behind GetTickCount, message times and timers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "win/types.h"

namespace win::detail {

class TickClock {
 public:
  static TickClock& Instance();

  std::uint64_t Now() const;
  bool IsVirtual() const { return virtual_.load(std::memory_order_acquire); }
  void UseVirtual(bool on);

  // Virtual clock only; both are no-ops on the real clock.
  void Advance(std::uint64_t ms);
  void AdvanceTo(std::uint64_t tick);  // never moves backwards
  void SetVirtualNow(std::uint64_t tick);

 private:
  TickClock();
  std::uint64_t RealNow() const;

  const std::chrono::steady_clock::time_point start_;
  std::atomic<bool> virtual_{false};
  std::atomic<std::uint64_t> virtualNow_{0};
  // Added to the real elapsed time so that leaving the virtual clock never goes back.
  std::atomic<std::uint64_t> realOffset_{0};
  std::mutex switchMutex_;
};

}  // namespace win::detail
