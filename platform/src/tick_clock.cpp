#include "tick_clock.h"

namespace win::detail {

namespace {
// Start the clock when the layer loads, so that ticks count from then.
[[maybe_unused]] const bool kClockStarted = (TickClock::Instance(), true);
}  // namespace

TickClock& TickClock::Instance() {
  static TickClock* clock = new TickClock;  // never destroyed: used from thread exits
  return *clock;
}

// Every process starts on the real clock; only a test switches (win/testing/clock.h).
TickClock::TickClock() : start_(std::chrono::steady_clock::now()) {}

std::uint64_t TickClock::RealNow() const {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  return static_cast<std::uint64_t>(elapsed.count()) + realOffset_.load(std::memory_order_acquire);
}

std::uint64_t TickClock::Now() const { return IsVirtual() ? virtualNow_.load(std::memory_order_acquire) : RealNow(); }

void TickClock::UseVirtual(bool on) {
  std::lock_guard lock(switchMutex_);
  if (on == IsVirtual()) return;
  if (on) {
    virtualNow_.store(RealNow(), std::memory_order_release);
  } else {
    std::uint64_t virtualTick = virtualNow_.load(std::memory_order_acquire);
    std::uint64_t real = RealNow();
    if (virtualTick > real) realOffset_.fetch_add(virtualTick - real, std::memory_order_acq_rel);
  }
  virtual_.store(on, std::memory_order_release);
}

void TickClock::Advance(std::uint64_t ms) {
  if (IsVirtual()) virtualNow_.fetch_add(ms, std::memory_order_acq_rel);
}

void TickClock::AdvanceTo(std::uint64_t tick) {
  if (!IsVirtual()) return;
  std::uint64_t current = virtualNow_.load(std::memory_order_acquire);
  while (current < tick && !virtualNow_.compare_exchange_weak(current, tick, std::memory_order_acq_rel)) {
  }
}

void TickClock::SetVirtualNow(std::uint64_t tick) { virtualNow_.store(tick, std::memory_order_release); }

}  // namespace win::detail
