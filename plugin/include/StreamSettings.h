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

  std::atomic<std::uint64_t> word_{0};
};
