#pragma once
// The settings the audio thread and the client library read, published by the GUI
// side as one atomic word whenever the working record changes, so that no reader
// ever sees half of a program change.
#include <atomic>
#include <cstdint>

#include "Routing.h"

struct StreamSettingsValue {
  std::uint32_t unitAddress = 0;
  bool unitAddressValid = false;
  std::uint8_t routing = 0;
  std::uint8_t midiTarget = 0;
  bool audioEnabled = false;
  // A unit is selected and known (connection state "ready").
  bool ready = false;
  // Another instance already streams on this instance's channel.
  bool channelBusy = false;

  std::uint32_t address() const { return unitAddressValid ? unitAddress : 0; }
  int routingOrNotReady() const { return ready ? routing : kRoutingNotReady; }
  int audioChannel() const { return AudioChannelOf(routingOrNotReady()); }
};

class StreamSettings {
 public:
  StreamSettingsValue load() const { return decode(word_.load(std::memory_order_acquire)); }
  // What the client library asks for on every walk, decoded once per change.
  std::uint32_t address() const { return view_.load(std::memory_order_acquire).address; }
  int audioChannel() const { return view_.load(std::memory_order_acquire).audioChannel; }
  bool audioEnabled() const { return view_.load(std::memory_order_acquire).audioEnabled != 0; }
  // Replaces every field but the busy flag, which has its own writers.
  void publish(const StreamSettingsValue& value);
  // True when the flag changed.
  bool setChannelBusy(bool busy);
  // Single fields, for parameter changes that reach the audio path at once.
  void setRouting(std::uint8_t routing);
  void setMidiTarget(std::uint8_t target);
  void setAudioEnabled(bool enabled);

 private:
  static std::uint64_t encode(const StreamSettingsValue& value);
  static StreamSettingsValue decode(std::uint64_t word);
  template <typename Change>
  void update(Change change);
  // Decodes the word as it now stands into the view; the last writer leaves the view
  // of the last word.
  void refreshView();

  // Aligned as the word it is stored in, so that every compiler stores it in one
  // instruction rather than through the atomic library.
  struct alignas(std::uint64_t) View {
    std::uint32_t address = 0;
    std::int16_t audioChannel = 0;
    std::uint8_t audioEnabled = 0;
    std::uint8_t unused = 0;
  };
  static View viewOf(const StreamSettingsValue& value);

  std::atomic<std::uint64_t> word_{0};
  std::atomic<View> view_{viewOf(StreamSettingsValue{})};
  static_assert(std::atomic<View>::is_always_lock_free);
};
