#pragma once
// The time information the host answers to audioMasterGetTime, following a script.
#include <cstdint>

#include "vst/vst24.h"

namespace vsthost {

enum class TimeMode {
  Advancing,     // moves on by each processed block
  Frozen,        // never moves
  NanosPerCall,  // nanoseconds step on every query, as a host with a free-running clock
  Null,          // the host has no time information
};

class HostTime {
 public:
  HostTime();

  void setMode(TimeMode mode) { mode_ = mode; }
  TimeMode mode() const { return mode_; }
  void setTempo(double bpm) { info_.tempo = bpm; }
  void setPlaying(bool playing);

  // The answer to one query; null in Null mode.
  VstTimeInfo* query(double sampleRate);
  // A block of `frames` was processed.
  void advance(std::int32_t frames, double sampleRate);

 private:
  TimeMode mode_ = TimeMode::Advancing;
  VstTimeInfo info_{};
  double clockNanos_ = 0.0;
};

// Parses "advancing", "frozen", "nanos", "null"; false for anything else.
bool ParseTimeMode(const char* text, TimeMode& mode);

}  // namespace vsthost
