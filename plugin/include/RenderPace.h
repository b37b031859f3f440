#pragma once
// Whether the host renders offline (an export, a freeze, a bounce): faster than real
// time, so that a block must wait for the unit's reply to sound as it does in playback.
// The host may say so (its process level is offline, as Carla's is), or only its clock
// shows it (Ardour answers 0 to the question while it exports, its engine freewheeling).
// The clock is judged over a window of calls: kWindowCalls or more and kWindowSeconds or
// more of audio, both processed and moved on by the transport, in a third of their time
// or less make the render offline; a window no faster than kLeavePace, or a host that
// spends a window's time on less audio than that (a stopped transport), ends it at once.
// A few blocks in a burst after a stall, or a device's buffer processed as a run of
// small blocks, stay within real time. A host that says it processes in real time
// never waits. Audio thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "vst/vst24.h"

class RenderPace {
 public:
  static constexpr double kEnterPace = 3.0;
  static constexpr double kLeavePace = 1.5;
  static constexpr double kWindowSeconds = 0.1;
  static constexpr std::uint64_t kWindowCalls = 8;

  // A call of `frames` frames starts, with the host's process level and time information
  // as it answered them for this call.
  void observe(VstInt32 processLevel, const VstTimeInfo& time, VstInt32 frames);
  bool offline() const { return !saidRealtime_ && (saidOffline_ || clockFast_); }

 private:
  // Where a call started: the host's clock, the frames processed before it, the transport,
  // and the calls before it.
  struct Mark {
    double nanos;
    double frames;
    double position;
    std::uint64_t calls;
  };
  // A mark is kept once a segment of a window's share of audio passed since the last, so
  // that a window of short calls needs no more marks than one of long calls; a few kept
  // lines, which every call touches, on the pages its block reads anyway.
  static constexpr double kSegmentSeconds = kWindowSeconds / static_cast<double>(kWindowCalls);
  static constexpr std::uint64_t kMarks = 16;

  const Mark& mark(std::uint64_t index) const { return marks_[index % kMarks]; }
  // Frames of audio between two marks: what was processed and what the transport moved,
  // whichever is less (a transport at twice the speed of the frames is not a render).
  static double audioBetween(const Mark& a, const Mark& b) {
    const double processed = b.frames - a.frames, moved = b.position - a.position;
    return processed < moved ? processed : moved;
  }
  // The thresholds in frames and the host's nanoseconds a frame takes in real time, for
  // `rate`: every call compares against them, so none divides.
  void setRate(double rate);
  // The clock tells nothing (no time, or time that went back): the window starts anew.
  void restartWindow() { taken_ = first_ = 0; }

  // Where the last call started.
  double lastNanos_ = 0.0;
  double lastPosition_ = 0.0;
  bool saidOffline_ = false;
  bool saidRealtime_ = false;
  bool clockFast_ = false;
  double rate_ = 0.0;
  double segmentFrames_ = 0.0;
  double windowFrames_ = 0.0;
  double nanosPerFrame_ = 0.0;
  double processed_ = 0.0;
  std::uint64_t calls_ = 0;
  // Marks taken so far, and the window's first.
  std::uint64_t taken_ = 0;
  std::uint64_t first_ = 0;
  std::array<Mark, kMarks> marks_{};
};
