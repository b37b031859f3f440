#pragma once
// The time information the host answers to audioMasterGetTime, following a script.
#include <atomic>
#include <chrono>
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
  // The system's monotonic clock, as a host reads it for each query, so that a host
  // running in real time looks so and a render faster than real time does too.
  double next() {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::int64_t last = nanos_.load(std::memory_order_relaxed);
    std::int64_t reading = 0;
    do {
      reading = now > last ? now : last + 1;
    } while (!nanos_.compare_exchange_weak(last, reading, std::memory_order_relaxed));
    return static_cast<double>(reading);
  }

 private:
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

  // A loop range on the transport, in samples: a position that reaches `end` goes on from
  // `start`, as in a host playing a loop (the cycle flags and positions say so).
  void setLoop(double start, double end, double sampleRate);
  // The loop is left: the transport plays on from where it is.
  void clearLoop();
  // Frames from the position to the loop's end; 0 without a loop or past its end.
  std::int32_t framesToLoopEnd() const;
  // Answers the transport's position, beat and clock `steps` rounding steps (units in the
  // last place) above their values, as a host that computes them through a float.
  void setRoundingSteps(int steps) { roundingSteps_ = steps; }
  // The transport moves `speed` times the frames processed (varispeed, shuttle): its
  // position no longer counts the frames.
  void setSpeed(double speed) { speed_ = speed; }
  // The playhead moves `frames` on at once (a nudge while rolling).
  void jump(double frames);
  // Advancing mode: the clock moves on by a block's duration divided by `speed`, as in a
  // host that renders `speed` times faster than real time (an export); 1, the default,
  // is playback.
  void setRenderSpeed(double speed) { renderSpeed_ = speed > 0.0 ? speed : 1.0; }

  // The answer to one query; null in Null mode.
  VstTimeInfo* query(double sampleRate);
  // A block of `frames` was processed.
  void advance(std::int32_t frames, double sampleRate);

 private:
  double ppqOf(double samplePos, double sampleRate) const { return samplePos / sampleRate * info_.tempo / 60.0; }

  TimeMode mode_ = TimeMode::Advancing;
  VstTimeInfo info_{};
  VstTimeInfo stepped_{};
  double loopStart_ = 0.0, loopEnd_ = 0.0;
  int roundingSteps_ = 0;
  double speed_ = 1.0;
  double renderSpeed_ = 1.0;
  double clockNanos_ = 0.0;
  std::shared_ptr<FreshClock> clock_ = std::make_shared<FreshClock>();
};

// Parses "advancing", "frozen", "nanos", "null"; false for anything else.
bool ParseTimeMode(const char* text, TimeMode& mode);

}  // namespace vsthost
