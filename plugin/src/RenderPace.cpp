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
    setRate(time.sampleRate);
    restartWindow();
  }
  if (taken_ > 0) {
    // A clock that went back tells nothing; a transport that went back (a locate, a loop)
    // starts a window of its own.
    if (time.nanoSeconds < lastNanos_) clockFast_ = false;
    if (time.nanoSeconds < lastNanos_ || time.samplePos < lastPosition_) restartWindow();
  }
  lastNanos_ = time.nanoSeconds;
  lastPosition_ = time.samplePos;
  const Mark now{time.nanoSeconds, processed_, time.samplePos, calls_++};
  processed_ += std::max(frames, 0);
  if (taken_ == 0 || audioBetween(mark(taken_ - 1), now) >= segmentFrames_) marks_[taken_++ % kMarks] = now;
  // The window keeps to the latest marks that still hold enough calls and audio.
  while (first_ + 1 < taken_ && now.calls - mark(first_ + 1).calls >= kWindowCalls &&
         audioBetween(mark(first_ + 1), now) >= windowFrames_)
    ++first_;
  if (taken_ - first_ > kMarks) first_ = taken_ - kMarks;

  // Audio and the host's time compared as the nanoseconds the audio lasts in real time.
  const Mark& start = mark(first_);
  const double audio = audioBetween(start, now);
  const double audioNanos = audio * nanosPerFrame_;
  const double host = time.nanoSeconds - start.nanos;
  if (now.calls - start.calls >= kWindowCalls && audio >= windowFrames_ && host > 0.0 &&
      audioNanos >= kEnterPace * host)
    clockFast_ = true;
  else if (clockFast_ && host * kLeavePace >= std::max(audioNanos, kWindowSeconds * 1e9))
    clockFast_ = false;
}

QUORVIN_AUDIO_PATH void RenderPace::setRate(double rate) {
  rate_ = rate;
  segmentFrames_ = kSegmentSeconds * rate;
  windowFrames_ = kWindowSeconds * rate;
  nanosPerFrame_ = 1e9 / rate;
}
