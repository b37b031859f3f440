#include "RenderPace.h"

#include <algorithm>
#include <cmath>

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH void RenderPace::observe(VstInt32 processLevel, const VstTimeInfo& time, VstInt32 frames) {
  saidOffline_ = processLevel == kVstProcessLevelOffline;
  saidRealtime_ = processLevel == kVstProcessLevelRealtime;
  const bool clockKnown = (time.flags & kVstNanosValid) != 0 && time.sampleRate > 0.0 &&
                          std::isfinite(time.nanoSeconds) && std::isfinite(time.samplePos);
  if (!clockKnown) {
    clockFast_ = false;
    restartWindow();
    return;
  }
  if (time.sampleRate != rate_) {
    rate_ = time.sampleRate;
    restartWindow();
  }
  if (taken_ > 0) {
    const Mark& last = mark(taken_ - 1);
    // A clock that went back tells nothing; a transport that went back (a locate, a loop)
    // starts a window of its own.
    if (time.nanoSeconds < last.nanos) clockFast_ = false;
    if (time.nanoSeconds < last.nanos || time.samplePos < last.position) restartWindow();
  }
  marks_[taken_ % kMarks] = Mark{time.nanoSeconds, processed_, time.samplePos};
  const std::uint64_t newest = taken_++;
  processed_ += std::max(frames, 0);
  // The window keeps to the latest calls that still hold enough of them and of audio.
  while (first_ + 1 + kWindowCalls <= newest && audioBetween(first_ + 1, newest) >= kWindowSeconds) ++first_;
  if (taken_ - first_ > kMarks) first_ = taken_ - kMarks;

  const double audio = audioBetween(first_, newest);
  const double host = (time.nanoSeconds - mark(first_).nanos) * 1e-9;
  if (newest - first_ >= kWindowCalls && audio >= kWindowSeconds && host > 0.0 && audio >= kEnterPace * host)
    clockFast_ = true;
  else if (clockFast_ && host * kLeavePace >= std::max(audio, kWindowSeconds))
    clockFast_ = false;
}

QUORVIN_AUDIO_PATH double RenderPace::audioBetween(std::uint64_t from, std::uint64_t to) const {
  const Mark& a = mark(from);
  const Mark& b = mark(to);
  return std::min(b.frames - a.frames, b.position - a.position) / rate_;
}
