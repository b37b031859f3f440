#include "RenderPace.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH double RenderPace::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QUORVIN_AUDIO_PATH void RenderPace::observe(VstInt32 processLevel, double now, VstInt32 frames, double rate,
                                            int cycleFrames) {
  saidOffline_ = processLevel == kVstProcessLevelOffline;
  saidRealtime_ = processLevel == kVstProcessLevelRealtime;
  const double audio = rate > 0.0 ? std::max(frames, 0) / rate : 0.0;
  margin_ = std::max(kMargin, rate > 0.0 ? std::max(frames, cycleFrames) / rate : 0.0);
  const double elapsed = now - last_;
  if (!started_ || elapsed > kLongestStall || elapsed < 0.0) {
    // A first call, or one after a pause: nothing owed, nothing ahead.
    started_ = true;
    lead_ = peak_ = excursionWaited_ = waited_ = ownTime_ = ownAudio_ = 0.0;
  } else {
    lead_ += lastAudio_ - elapsed;
    if (lead_ < 0.0) {
      // Only the time the host keeps real time forgives debt, never a stall's own gap.
      lead_ = std::min(0.0, lead_ + kDebtForgiven * std::min(elapsed, lastAudio_));
      lead_ = std::max(lead_, -kLongestStall);
    }
    excursionWaited_ += waited_;
    // The host's own pace: a render that ended leaves a lead a real-time host never spends.
    ownTime_ += std::max(0.0, elapsed - waited_);
    ownAudio_ += lastAudio_;
    waited_ = 0.0;
    if (ownTime_ >= kPaceWindow) {
      if (ownAudio_ <= kRealTimePace * ownTime_ && lead_ > 0.0) lead_ = peak_ = excursionWaited_ = 0.0;
      ownTime_ = ownAudio_ = 0.0;
    }
    peak_ = std::max(peak_, lead_ + excursionWaited_);
    if (lead_ <= kMargin && peak_ > 0.0) {
      // Back at real time: what the host showed was its reach, not a render.
      noteReach(peak_, now);
      peak_ = excursionWaited_ = 0.0;
    }
  }
  if (now - reachShown_ > kReachMemory) reach_ = 0.0;
  last_ = now;
  lastAudio_ = audio;
}

QUORVIN_AUDIO_PATH void RenderPace::noteReach(double peak, double now) {
  if (peak * 2.0 >= reach_) reachShown_ = now;
  reach_ = std::max(reach_, peak);
}

QUORVIN_AUDIO_PATH bool RenderPace::offline() const {
  if (saidRealtime_) return false;
  if (saidOffline_) return true;
  return lead_ > reach_ + margin_;
}

QUORVIN_AUDIO_PATH double RenderPace::waitUntil() const {
  if (saidOffline_) return std::numeric_limits<double>::infinity();
  if (!offline()) return last_;
  return last_ + lead_ - reach_;
}
