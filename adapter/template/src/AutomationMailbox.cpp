/*
 * Fills and empties one slot per parameter with atomic operations. A post writes its slot first
 * and raises pending_ last, so a Take that sees the flag also sees the report behind it. A post
 * that lands during a Take raises the flag again; the next Take may then find that slot already
 * emptied, which TakeSlot answers with false.
 */
#include "AutomationMailbox.h"

#include <algorithm>

namespace {

// Sits just above the 32-bit value, so a posted 0 is stored as 0x100000000 and stays distinct from
// an empty slot.
constexpr std::uint64_t kValuePresent = std::uint64_t{1} << 32;

}  // namespace

AutomationMailbox::AutomationMailbox(int parameters)
    : slots_(new Slot[static_cast<std::size_t>(std::max(parameters, 0))]), count_(std::max(parameters, 0)) {}

bool AutomationMailbox::Accepts(int parameter) {
  if (parameter >= 0 && parameter < count_) return true;
  dropped_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void AutomationMailbox::PostValue(int parameter, std::int32_t controlValue) {
  if (!Accepts(parameter)) return;
  slots_[parameter].value.store(kValuePresent | static_cast<std::uint32_t>(controlValue), std::memory_order_release);
  pending_.store(true, std::memory_order_release);
}

void AutomationMailbox::PostGesture(int parameter, bool begin) {
  if (!Accepts(parameter)) return;
  Slot& slot = slots_[parameter];
  (begin ? slot.begins : slot.ends).fetch_add(1, std::memory_order_release);
  pending_.store(true, std::memory_order_release);
}

bool AutomationMailbox::TakeSlot(int parameter, Reports* reports) {
  Slot& slot = slots_[parameter];
  // Ends first: an end seen here has its begin seen below, so a release is never handed on
  // before the touch it closes.
  reports->ends = slot.ends.exchange(0, std::memory_order_acquire);
  reports->begins = slot.begins.exchange(0, std::memory_order_acquire);
  const std::uint64_t value = slot.value.exchange(0, std::memory_order_acquire);
  reports->parameter = parameter;
  reports->hasValue = (value & kValuePresent) != 0;
  reports->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return reports->begins != 0 || reports->hasValue || reports->ends != 0;
}
