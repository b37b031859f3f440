#include "RenderPace.h"

#include <algorithm>
#include <chrono>

#include "QuorvinExport.h"

namespace {

// Transport moved as the audio it carried does, at any play rate a host offers, or stood.
constexpr double kLongestAdvance = 4.0;

}  // namespace

QUORVIN_AUDIO_PATH double RenderPace::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QUORVIN_AUDIO_PATH void RenderPace::observe(double now, double audio, double position, double rate, double waited) {
  margin_ = std::max(kMargin, audio);
  if (!started_ || now < last_) {
    restart(now);
  } else {
    const double elapsed = now - last_;
    const double waitedStep = std::clamp(waited - lastWaited_, 0.0, elapsed);
    const double own = elapsed - waitedStep;
    if (pausedBefore(elapsed, position, rate)) {
      restart(now);
    } else {
      if (lead_ > margin_) {
        excursionWaited_ += waitedStep;
        peak_ = std::max(peak_, lead_ + excursionWaited_);
      }
      if (own >= kSleepShare * lastAudio_) sleptAfter(own, now);
      if (lead_ > threshold()) heldRender_ = false;
      // On trial since a first sleep that took a lead for a late start: a lead past the
      // reach that sleep showed, before the host slept again, is a render a busy machine
      // held up, and the lead was its own.
      if (sleptOnce_ && !scheduleKnown_ && lead_ > threshold()) {
        lead_ += rebased_;
        rebased_ = reach_ = shownSince_ = 0.0;
        scheduleKnown_ = true;
      }
    }
  }
  if (now - reachShown_ > kReachMemory) {
    // What it showed since is its reach now (a first reach can be what a late start's
    // catch-up and its waits showed, larger than any of its bursts).
    reach_ = shownSince_;
    shownSince_ = 0.0;
    reachShown_ = now;
  }
  const double over = lead_ - threshold();
  rendering_ = over > 0.0 || heldRender_;
  // A render may wait while its lead lasts and a cycle more, so that a unit answering at
  // the end of its latency still plays: it falls behind real time by a cycle at most.
  waitUntil_ = now + (rendering_ ? std::max(over, 0.0) + 2.0 * margin_ : 0.0);
  last_ = now;
  lastAudio_ = std::max(audio, 0.0);
  lastWaited_ = waited;
  lastPosition_ = position;
}

QUORVIN_AUDIO_PATH void RenderPace::restart(double now) {
  started_ = true;
  lead_ = peak_ = excursionWaited_ = reach_ = shownSince_ = rebased_ = 0.0;
  sleptOnce_ = scheduleKnown_ = heldRender_ = transportStood_ = false;
  steadyWakes_ = 0;
  debtCheckedAt_ = kUnknown;
  reachShown_ = now;
}

QUORVIN_AUDIO_PATH bool RenderPace::pausedBefore(double elapsed, double position, double rate) {
  const bool known = std::isfinite(position) && std::isfinite(lastPosition_) && rate > 0.0;
  const double advance = known ? (position - lastPosition_) / rate : 0.0;
  const bool moved = known && (advance < 0.0 || advance > kLongestAdvance * lastAudio_ + kMargin);
  const bool gap = elapsed > lastAudio_ + kPauseGap;
  if (!moved || !gap) {
    // Calls as they come, or the playhead moved while the host plays on.
    lead_ += lastAudio_ - elapsed;
    // A transport that stood has no time to catch up: a host that ran its cycles with it
    // standing (Qtractor for an instrument) and now moves it owes nothing for a gap, and
    // an export that starts there is ahead from its first cycle.
    if (transportStood_ && known && advance > 0.0) lead_ = std::max(lead_, 0.0);
  } else if (std::abs(advance - elapsed) <= margin_ + 0.1 * elapsed) {
    // The host went on in time without calling the plug-in (it left it out): where its
    // transport is, its schedule is.
    lead_ += advance - elapsed;
  } else {
    // A pause: the host starts afresh somewhere else (an export after play).
    return true;
  }
  transportStood_ = known && advance == 0.0;
  return false;
}

QUORVIN_AUDIO_PATH void RenderPace::sleptAfter(double own, double now) {
  if (wokeOnAnAheadSchedule()) {
    // It keeps waking ahead by the same lead, gaining nothing: it sleeps on a schedule that
    // far ahead of the plug-in's clock, a late start whose catch-up the machine broke up.
    lead_ = rebased_ = peak_ = excursionWaited_ = 0.0;
    heldRender_ = false;
    sleptOnce_ = scheduleKnown_ = true;
    debtCheckedAt_ = kUnknown;
    return;
  }
  // A render the machine held up wakes off any schedule, behind or still ahead: it renders
  // on, however little lead the hold-up left it. A first sleep that leaves a late start's
  // lead is taken for one, on trial, also where blocks waited during the catch-up (a
  // real-time host's catch-up at a small latency outruns its replies), as long as they
  // waited no longer than that lead: a host that waited longer was behind its schedule
  // by more than it has left, a render a busy machine held up.
  const bool lateStart = !sleptOnce_ && lead_ > margin_ && lead_ <= kLatestStart && excursionWaited_ <= lead_;
  const bool heldUp = rendering_ && (lead_ < -lateWake() || (lead_ > margin_ && excursionWaited_ > 0.0 && !lateStart));
  if (heldUp) {
    heldRender_ = true;
    sleptOnce_ = scheduleKnown_ = true;
    forgiveStalledDebt(own, now);
    return;
  }
  if (!sleptOnce_) {
    sleptOnce_ = true;
    if (lead_ > margin_ && lead_ <= kLatestStart) {
      // A first call a busy machine woke late: the host caught up, and its schedule is
      // where it woke; what it showed beyond that is its reach, on trial until it sleeps
      // again.
      const double shown = peak_ - lead_;
      rebased_ = lead_;
      lead_ = 0.0;
      if (shown > 0.0 && shown <= kReachLimit) {
        reach_ = std::max(reach_, shown);
        reachShown_ = now;
      }
      peak_ = excursionWaited_ = 0.0;
      return;
    }
  }
  scheduleKnown_ = true;
  rebased_ = 0.0;
  if (lead_ <= margin_) {
    // Back on its schedule by its own time: what it showed was its reach. A real-time host
    // wakes when its next cycle is due, on time or as late as a busy machine wakes it; one
    // that woke further behind was held up (a render whose lead a busy machine took), and
    // one that showed more than any real-time host shows rendered.
    if (peak_ > 0.0 && peak_ <= kReachLimit && lead_ >= -lateWake()) {
      if (peak_ * 2.0 >= reach_) {
        reachShown_ = now;
        shownSince_ = peak_;
      } else {
        shownSince_ = std::max(shownSince_, peak_);
      }
      reach_ = std::max(reach_, peak_);
    }
    peak_ = excursionWaited_ = 0.0;
  }
  forgiveStalledDebt(own, now);
}

QUORVIN_AUDIO_PATH bool RenderPace::wokeOnAnAheadSchedule() {
  if (lead_ <= margin_ || lead_ > kLatestStart) {
    steadyWakes_ = 0;
    return false;
  }
  if (steadyWakes_ == 0 || std::abs(lead_ - steadyLead_) > lateWake()) {
    steadyLead_ = lead_;
    steadyWakes_ = 1;
    return false;
  }
  if (++steadyWakes_ < kSteadyWakes) return false;
  steadyWakes_ = 0;
  return true;
}

QUORVIN_AUDIO_PATH void RenderPace::forgiveStalledDebt(double own, double now) {
  if (lead_ >= -margin_ && !heldRender_) {
    debtCheckedAt_ = kUnknown;
    return;
  }
  // A stall (a sleep longer than any real-time host's) adds to the debt: the host may
  // catch it up from here.
  if (own > kReachLimit && !heldRender_) debtCheckedAt_ = kUnknown;
  // A host catching a stall up runs its cycles back to back until it has; one that sleeps
  // on without gaining dropped what it missed (a JACK host after an xrun).
  if (!std::isfinite(debtCheckedAt_)) {
    debtCheckedAt_ = now;
    debtCheckedLead_ = lead_;
  } else if (now - debtCheckedAt_ >= kDebtWindow) {
    if (lead_ <= debtCheckedLead_ + margin_) {
      // Neither catching up nor running ahead: a host in real time, owing nothing.
      lead_ = std::max(lead_, 0.0);
      heldRender_ = false;
      debtCheckedAt_ = kUnknown;
    } else {
      debtCheckedAt_ = now;
      debtCheckedLead_ = lead_;
    }
  }
}

QUORVIN_AUDIO_PATH double RenderPace::lateWake() const { return std::max(margin_, kLateWake); }

QUORVIN_AUDIO_PATH double RenderPace::threshold() const { return kReachShare * reach_ + margin_; }
