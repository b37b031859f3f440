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
    rendering_ = false;
    owingSince_ = -1.0;
    realTimeSteps_ = 0;
    lead_ = peak_ = excursionWaited_ = waited_ = ownTime_ = ownAudio_ = burstAudio_ = 0.0;
  } else {
    lead_ = std::max(lead_ + lastAudio_ - elapsed, -kLongestStall);
    // A host still behind a while after it fell behind dropped what it missed rather than
    // catching up (a JACK host after an xrun): it owes nothing. A host that catches up
    // does so as soon as it can, however long a busy machine keeps it behind meanwhile.
    if (lead_ >= -kMargin) {
      owingSince_ = -1.0;
    } else if (owingSince_ < 0.0) {
      owingSince_ = now;
    } else if (now - owingSince_ > kDebtKept) {
      lead_ = 0.0;
      owingSince_ = -1.0;
    }
    excursionWaited_ += waited_;
    // The host's own pace: a render that ended leaves a lead a real-time host never spends.
    const double ownStep = std::max(0.0, elapsed - waited_);
    ownTime_ += ownStep;
    ownAudio_ += lastAudio_;
    waited_ = 0.0;
    lowestLead_ = std::min(lowestLead_, lead_);
    if (ownTime_ >= kPaceWindow) {
      // Only a lead that stayed: a host keeping real time in bursts comes back every burst.
      if (ownAudio_ <= kRealTimePace * ownTime_ && lowestLead_ > kMargin) {
        backAtRealTime();
      }
      ownTime_ = ownAudio_ = 0.0;
      lowestLead_ = lead_;
    }
    // The audio of the calls the host made back to back while ahead (a burst) is what it
    // showed, however slowly a busy machine ran them.
    burstAudio_ = ownStep < lastAudio_ / 2.0 && lead_ > 0.0 ? burstAudio_ + lastAudio_ : 0.0;
    // What the host showed, the plug-in's waits given back: a host keeping a schedule
    // sleeps them off, a render does not.
    peak_ = std::max({peak_, lead_ + excursionWaited_, burstAudio_});
    // Fallen more than a cycle behind after the plug-in waited for it: a render held up by
    // a busy machine right after a wait spent its lead, not a host back on its schedule.
    const bool fellBehindAfterAWait = lead_ < -margin_ && excursionWaited_ > 0.0;
    if (lead_ <= margin_ && !fellBehindAfterAWait && ownStep >= lastAudio_ && peak_ > 0.0) {
      // The host itself came back to real time, by its own time rather than the plug-in's
      // waits: what it showed was its reach, not a render. Within a cycle of it is on time:
      // a first call that came late (a busy machine) leaves a lead the host never had, so
      // its schedule sets real time from here; one that stalled shows its reach all the same.
      noteReach(peak_, now);
      backAtRealTime();
    }
    // A host that spends real time on each of its calls is not rendering, whatever lead
    // it keeps (a render just ended, or a first call woke late and the host caught up);
    // a render's calls take a fraction of that. The lead it keeps is none: a catch-up
    // after a later hold-up would show it again.
    realTimeSteps_ = ownStep >= kRealTimeStep * lastAudio_ ? realTimeSteps_ + 1 : 0;
    if (realTimeSteps_ >= kRealTimeSteps) backAtRealTime();
    // A render runs its calls back to back: a lead that on-time calls show after a late one
    // (a busy machine) is none.
    if (lead_ > kReachShare * reach_ + margin_ && burstAudio_ > margin_) rendering_ = true;
  }
  if (now - reachShown_ > kReachMemory) reach_ = 0.0;
  last_ = now;
  lastAudio_ = audio;
}

QUORVIN_AUDIO_PATH void RenderPace::backAtRealTime() {
  // No render, no lead kept, no excursion under way; a debt stays owed.
  rendering_ = false;
  lead_ = std::min(lead_, 0.0);
  peak_ = excursionWaited_ = burstAudio_ = 0.0;
}

QUORVIN_AUDIO_PATH void RenderPace::noteReach(double peak, double now) {
  if (peak * 2.0 >= reach_) reachShown_ = now;
  reach_ = std::max(reach_, peak);
}

QUORVIN_AUDIO_PATH bool RenderPace::offline() const {
  if (saidRealtime_) return false;
  if (saidOffline_) return true;
  return rendering_;
}

QUORVIN_AUDIO_PATH double RenderPace::waitUntil() const {
  if (saidOffline_) return std::numeric_limits<double>::infinity();
  if (!offline()) return last_;
  return last_ + std::max(0.0, lead_ - kReachShare * reach_ + margin_);
}
