/*
 * Packs the stream's settings into one atomic 64-bit word, so that a reader never sees half of a
 * change. Writers replace the word in compare-and-exchange loops, then refresh a smaller atomic
 * view derived from it. The busy bit is kept apart: publish leaves it as it stands, and
 * setChannelBusy changes it alone.
 */
#include "StreamSettings.h"

namespace {

// Bits 0 to 31 hold the address, 33 to 40 the routing and 41 to 48 the target; the flags take
// single bits. encode and decode must agree on this layout.
constexpr int kValidBit = 32;
constexpr int kRoutingShift = 33;
constexpr int kTargetShift = 41;
constexpr int kAudioBit = 49;
constexpr int kReadyBit = 50;
constexpr int kBusyBit = 51;
constexpr std::uint64_t kBusyMask = std::uint64_t{1} << kBusyBit;

constexpr std::uint64_t Bit(bool on, int bit) { return on ? std::uint64_t{1} << bit : 0; }

}  // namespace

std::uint64_t StreamSettings::encode(const StreamSettingsValue& value) {
  return std::uint64_t{value.unitAddress} | Bit(value.unitAddressValid, kValidBit) |
         (std::uint64_t{value.routing} << kRoutingShift) | (std::uint64_t{value.midiTarget} << kTargetShift) |
         Bit(value.audioEnabled, kAudioBit) | Bit(value.ready, kReadyBit) | Bit(value.channelBusy, kBusyBit);
}

StreamSettingsValue StreamSettings::decode(std::uint64_t word) {
  StreamSettingsValue value;
  value.unitAddress = static_cast<std::uint32_t>(word);
  value.unitAddressValid = (word >> kValidBit) & 1;
  // The cast to eight bits cuts off the fields above.
  value.routing = static_cast<std::uint8_t>(word >> kRoutingShift);
  value.midiTarget = static_cast<std::uint8_t>(word >> kTargetShift);
  value.audioEnabled = (word >> kAudioBit) & 1;
  value.ready = (word >> kReadyBit) & 1;
  value.channelBusy = (word >> kBusyBit) & 1;
  return value;
}

// change can run several times, each time on a freshly decoded value, so it must do nothing but
// edit that value.
template <typename Change>
void StreamSettings::update(Change change) {
  std::uint64_t old = word_.load(std::memory_order_relaxed);
  for (;;) {
    StreamSettingsValue value = decode(old);
    change(value);
    // A failed exchange loads the current word into old, so the next round starts from the other
    // writer's change instead of overwriting it.
    if (word_.compare_exchange_weak(old, encode(value), std::memory_order_acq_rel, std::memory_order_relaxed)) break;
  }
  refreshView();
}

StreamSettings::View StreamSettings::viewOf(const StreamSettingsValue& value) {
  View view;
  view.address = value.address();
  view.audioChannel = static_cast<std::int16_t>(value.audioChannel());
  view.audioEnabled = value.audioEnabled ? 1 : 0;
  return view;
}

void StreamSettings::refreshView() {
  for (;;) {
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    view_.store(viewOf(decode(word)), std::memory_order_release);
    // Another writer may have stored the view of an older word after ours.
    if (word_.load(std::memory_order_acquire) == word) return;
  }
}

void StreamSettings::publish(const StreamSettingsValue& value) {
  // The caller's channelBusy is dropped; the loop takes the bit from the word it replaces, so a
  // concurrent setChannelBusy is not lost.
  const std::uint64_t fields = encode(value) & ~kBusyMask;
  std::uint64_t old = word_.load(std::memory_order_relaxed);
  while (!word_.compare_exchange_weak(old, fields | (old & kBusyMask), std::memory_order_acq_rel,
                                      std::memory_order_relaxed)) {
  }
  refreshView();
}

bool StreamSettings::setChannelBusy(bool busy) {
  const std::uint64_t old = busy ? word_.fetch_or(kBusyMask, std::memory_order_acq_rel)
                                 : word_.fetch_and(~kBusyMask, std::memory_order_acq_rel);
  // True only if the bit changed: of two callers setting it at once, just one gets true.
  return ((old & kBusyMask) != 0) != busy;
}

void StreamSettings::setRouting(std::uint8_t routing) {
  update([routing](StreamSettingsValue& value) { value.routing = routing; });
}

void StreamSettings::setMidiTarget(std::uint8_t target) {
  update([target](StreamSettingsValue& value) { value.midiTarget = target; });
}

void StreamSettings::setAudioEnabled(bool enabled) {
  update([enabled](StreamSettingsValue& value) { value.audioEnabled = enabled; });
}
