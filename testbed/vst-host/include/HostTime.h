#pragma once
// The time information the host answers to audioMasterGetTime, following a script.
#include <atomic>
#include <cstdint>
#include <memory>

#include "vst/vst24.h"

namespace vsthost {

enum class TimeMode {
  Advancing,              // moves on by each processed block
  Frozen,                 // never moves
  NanosPerCall,           // nanoseconds step on every query, as a host with a free-running clock
  AdvancingNanosPerCall,  // the transport moves on by each block; nanoseconds step on every query
  Null,                   // the host has no time information
};

// A free-running clock: every reading is later than the one before. The instances of
// one host share it, so each of them sees its own time within one block, on any of
// the host's threads.
class FreshClock {
 public:
  double next() { return static_cast<double>(nanos_.fetch_add(kStep) + kStep); }

 private:
  static constexpr std::int64_t kStep = 1000;
  std::atomic<std::int64_t> nanos_{0};
};

class HostTime {
 public:
  HostTime();

  void setMode(TimeMode mode) { mode_ = mode; }
  TimeMode mode() const { return mode_; }
  void setTempo(double bpm) { info_.tempo = bpm; }
  void setPlaying(bool playing);
  // The clock the per-query modes read; by default one of this host's own.
  void shareClock(std::shared_ptr<FreshClock> clock) { clock_ = std::move(clock); }

  // The answer to one query; null in Null mode.
  VstTimeInfo* query(double sampleRate);
  // A block of `frames` was processed.
  void advance(std::int32_t frames, double sampleRate);

 private:
  TimeMode mode_ = TimeMode::Advancing;
  VstTimeInfo info_{};
  double clockNanos_ = 0.0;
  std::shared_ptr<FreshClock> clock_ = std::make_shared<FreshClock>();
};

// Parses "advancing", "frozen", "nanos", "null"; false for anything else.
bool ParseTimeMode(const char* text, TimeMode& mode);

}  // namespace vsthost
