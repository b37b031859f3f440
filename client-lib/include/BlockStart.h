#pragma once
// What an instance's own stream shows where its next unit block begins, for JoinBlock:
// enough to tell whether the host's cycle it runs in is the one whose block is under
// way or the next, without guessing from transport jumps. Plain values, so that the
// plug-in fills it on the audio thread without a call.
#include <cmath>
#include <cstdint>
#include <limits>

namespace QuorvinClient {

struct BlockStart {
  static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
  // The host's time in the instance's time mode.
  double timeValue = 0.0;
  // Unit blocks the host block travels as (UnitBlocks.h).
  std::uint32_t span = 1;
  // How far the host's transport moved since the instance's last block began, in
  // samples; unknown for its first block or when the host gives no position. A host at
  // any play rate, or with the playhead moved, moves every instance alike in one cycle.
  double advance = kUnknown;
  // The steady clock, in seconds, when the block begins; unknown where not read.
  double now = kUnknown;
  // Where `now` is unknown, reads the steady clock in seconds when the block's place
  // needs it (most blocks do not: one clock read per instance and block is worth saving).
  double (*clock)() = nullptr;
  // The host block's length in seconds at the sample rate; 0: unknown.
  double seconds = 0.0;
  // The instance's last block began in this same call, which runs past it: the others
  // still to come to that block join it yet, however long the machine took over the call.
  bool withinCall = false;

  double Now() const { return std::isfinite(now) || !clock ? now : clock(); }
};

}  // namespace QuorvinClient
