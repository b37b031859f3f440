#include "LinkPace.h"

#include <algorithm>
#include <cmath>

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH bool LinkPace::Admit(std::uint32_t block, bool rendering) {
  Decision& decision = decisions_[block % kDecisionsKept];
  decision.made = true;
  decision.block = block;
  if (rendering && !rendering_) {
    // A render's waits set its pace: what the link showed before says nothing of after.
    share_ = 1.0;
    intervalOpen_ = false;
  }
  rendering_ = rendering;
  if (rendering_ || share_ >= 1.0) {
    credit_ = 0.0;
    decision.admitted = true;
    return true;
  }
  // Spread evenly: a block goes each time the share adds up to one.
  credit_ += share_;
  decision.admitted = credit_ >= 1.0;
  if (decision.admitted) {
    credit_ -= 1.0;
  } else {
    ++shed_;
  }
  return decision.admitted;
}

QUORVIN_AUDIO_PATH void LinkPace::NoteRequest(std::uint32_t block, Clock::time_point at, Clock::duration period,
                                              unsigned latency, std::uint32_t replies) {
  // Blocks of another size, asked before a change, are not judged: the unit may refuse
  // them, and would not be losing them on the way.
  if (!askedAny_ || period != period_) settled_ = block - 1;
  asked_[block % kAskedKept] = Asked{block, true, at, replies, 0};
  if (intervalAsked_ == 0) {
    intervalFirstAsked_ = at;
    intervalFirstBlock_ = block;
  }
  intervalLastAsked_ = at;
  ++intervalAsked_;
  askedAny_ = true;
  lastAsked_ = block;
  period_ = period;
  latency_ = latency;
}

QUORVIN_AUDIO_PATH void LinkPace::NoteReply(std::uint32_t block, Clock::time_point arrived, std::uint32_t counter) {
  if (!askedAny_ || rendering_) return;
  const auto behind = static_cast<std::int32_t>(lastAsked_ - block);
  // Ahead of every request, or from long before (a restart, a counter set anew).
  if (behind < 0 || behind >= static_cast<std::int32_t>(4 * kAskedKept)) return;
  Asked& own = asked_[block % kAskedKept];
  if (own.kept && own.block == block) {
    if (own.received == 0) own.firstAt = arrived;
    ++own.received;
    // The block's last reply: how long after its first it came.
    if (own.received == own.expected && own.expected > 1) {
      const Clock::duration spread = std::max(arrived - own.firstAt, Clock::duration::zero());
      intervalSpread_ = intervalSpreadSeen_ ? std::min(intervalSpread_, spread) : spread;
      intervalSpreadSeen_ = true;
    }
  }
  // Read after the host played its block: the way carried it, too late.
  if (static_cast<std::int32_t>(counter - block) > static_cast<std::int32_t>(latency_)) {
    // The first block lost after a calm is judged at once: the queue grows on meanwhile.
    const bool calm = !harmedAny_ || arrived - lastHarm_ >= kHarmRemembered;
    harmedAny_ = true;
    lastHarm_ = arrived;
    if (calm && intervalOpen_ && intervalReplies_ >= 2) EndInterval();
  }
  if (sampled_ && static_cast<std::int32_t>(block - lastSampled_) <= 0) return;
  Clock::duration delay{};
  if (behind < static_cast<std::int32_t>(kAskedKept)) {
    const Asked& asked = asked_[block % kAskedKept];
    if (!asked.kept || asked.block != block) return;
    delay = arrived - asked.at;
  } else {
    // Older than the requests kept: later than the oldest of them, at least.
    const Asked& oldest = asked_[(lastAsked_ + 1) % kAskedKept];
    if (!oldest.kept) return;
    delay = arrived - oldest.at;
  }
  Settle(block);
  // Before its request went out: a stamp on a wall clock set meanwhile, which would
  // lower the least delay for seconds and make every later one look queued.
  if (delay < Clock::duration::zero()) return;
  sampled_ = true;
  lastSampled_ = block;
  Sample(delay, arrived);
}

// The unit answers in order, but a block's replies come back to several sockets, which
// a drain reads one after the other: once a block well after it is answered, the replies
// a block asked for and did not get were lost on the way (or are far too late to play).
QUORVIN_AUDIO_PATH void LinkPace::Settle(std::uint32_t answered) {
  const std::uint32_t upTo = answered - kSettledBehind;
  if (static_cast<std::int32_t>(upTo - settled_) <= 0) return;
  const std::uint32_t count = std::min<std::uint32_t>(upTo - settled_, kAskedKept);
  for (std::uint32_t block = upTo - count + 1; block != upTo + 1; ++block) {
    const Asked& asked = asked_[block % kAskedKept];
    if (!asked.kept || asked.block != block) continue;
    const std::uint32_t lost = asked.expected - std::min(asked.received, asked.expected);
    intervalExpected_ += asked.expected;
    intervalLost_ += lost;
    ++intervalSettled_;
    if (lost > 0) ++intervalShort_;
  }
  settled_ = upTo;
}

QUORVIN_AUDIO_PATH void LinkPace::Sample(Clock::duration delay, Clock::time_point arrived) {
  if (bucketsFilled_ == 0 || arrived - bucketStart_ >= kBaseBucket) {
    bucket_ = bucketsFilled_ == 0 ? 0 : (bucket_ + 1) % kBaseBuckets;
    bucketsFilled_ = std::min(bucketsFilled_ + 1, kBaseBuckets);
    bases_[bucket_] = delay;
    bucketStart_ = arrived;
  } else {
    bases_[bucket_] = std::min(bases_[bucket_], delay);
  }
  if (!intervalOpen_) {
    intervalOpen_ = true;
    intervalStart_ = arrived;
    intervalLeast_ = delay;
    intervalReplies_ = 0;
    intervalAsked_ = 0;
    intervalLate_ = 0;
  }
  intervalLeast_ = std::min(intervalLeast_, delay);
  ++intervalReplies_;
  // Within the last quarter of what the latency leaves the way: nearly too late, where a
  // block's last replies on a busier way would be.
  const Clock::duration due = static_cast<int>(latency_) * period_ - spread_;
  if (delay > due - (due - Base()) / 4) ++intervalLate_;
  intervalLast_ = arrived;
  if (arrived - intervalStart_ >= Interval()) EndInterval();
}

QUORVIN_AUDIO_PATH LinkPace::Clock::duration LinkPace::Interval() const {
  return std::max<Clock::duration>(kShortestInterval, 8 * period_);
}

QUORVIN_AUDIO_PATH LinkPace::Clock::duration LinkPace::Base() const {
  Clock::duration least = bases_[0];
  for (std::size_t i = 1; i < bucketsFilled_; ++i) least = std::min(least, bases_[i]);
  return least;
}

// The replies' rate in blocks of the stream, which is what the way carries while its
// queue stands, as long as the host sends in real time. A host that a busy machine slows
// sends fewer, and its replies come as much fewer, which says nothing of the way: their
// rate against the requests' says it then.
QUORVIN_AUDIO_PATH double LinkPace::Carried() const {
  const double replied = std::chrono::duration<double>(intervalLast_ - intervalStart_).count();
  const double asked = AskedSeconds();
  const double period = std::chrono::duration<double>(period_).count();
  // An interval a block played without its reply ended early may hold a few replies that
  // a busy machine bunched: their rate says nothing of the way.
  if (intervalReplies_ < 2 || replied <= 0.0 || intervalLast_ - intervalStart_ < Interval() / 2) return share_;
  const double replies = (intervalReplies_ - 1) / replied;
  if (intervalAsked_ < 2 || asked <= 0.0) return replies * period;
  return std::max(replies * period, share_ * replies / ((intervalAsked_ - 1) / asked));
}

// A host faster than real time (one catching up, or rendering without waiting) asks
// for more than any unit answers in time: the replies' delay then says nothing of the way.
QUORVIN_AUDIO_PATH bool LinkPace::HostAhead() const {
  if (intervalAsked_ < 2) return false;
  const double periods = (lastAsked_ - intervalFirstBlock_) * std::chrono::duration<double>(period_).count();
  return periods > kAheadOfRealTime * AskedSeconds();
}

// From the interval's first request to its last.
QUORVIN_AUDIO_PATH double LinkPace::AskedSeconds() const {
  return std::chrono::duration<double>(intervalLastAsked_ - intervalFirstAsked_).count();
}

// A cut for lost replies is judged once the blocks asked after it have settled: where
// no fewer are lost and no queue stood meanwhile, the way loses them whatever is sent (a
// jittery way lets no queue seem to empty all interval, so it looks full as well), the
// cut is undone, and that much loss is the way's own from there on, for as long as it
// goes on. While a cut is being
// judged, loss makes no further cut. True where this interval's loss is the way's own or
// a cut is still being judged.
QUORVIN_AUDIO_PATH bool LinkPace::WaysOwnLoss(double lostShare, bool fewReplies, Clock::duration target) {
  if (lossCut_) {
    // The blocks settled in the interval after the cut were mostly asked before it.
    if (intervalLast_ - lossCutAt_ > Interval()) {
      lostAfterCut_ += intervalLost_;
      expectedAfterCut_ += intervalExpected_;
      queueAfterCut_ += queue_;
      ++intervalsAfterCut_;
    }
    if ((expectedAfterCut_ < kRepliesToJudgeACut || intervalsAfterCut_ < kIntervalsToJudgeACut) &&
        intervalLast_ - lossCutAt_ < kForgetCeiling)
      return true;
    const double after = expectedAfterCut_ > 0 ? static_cast<double>(lostAfterCut_) / expectedAfterCut_ : 0.0;
    // Lessened well beyond chance (fewer lost than the loss before would lose of as many
    // by three of its deviations, and by a good part), or lost where a queue still stood:
    // a queue's. A queue that overflows loses less as fewer blocks go, not always next
    // to nothing: a unit's small send buffer still overflows on a block's burst of replies.
    // Lessened, but not yet beyond chance: judged on more replies, up to a while.
    const double unchanged = lossCutLost_ * expectedAfterCut_;
    const bool lessenedSome = after < kLessenedLoss * lossCutLost_;
    const bool lessened = lessenedSome && lostAfterCut_ + kLossDeviations * std::sqrt(unchanged) < unchanged;
    if (lessenedSome && !lessened && intervalLast_ - lossCutAt_ < kForgetCeiling) return true;
    lossCut_ = false;
    if (lessened || intervalsAfterCut_ == 0 ||
        queueAfterCut_ / intervalsAfterCut_ > std::max(target / 8, 4 * kLeastQueue)) {
      // A queue's: what is still lost is its too, queue seen or not (a small buffer
      // overflows before a delay shows).
      queueLoss_ = true;
      queueLossAt_ = intervalLast_;
      return false;
    }
    share_ = std::max(share_, lossCutFrom_);
    ceiling_ = std::max(ceiling_, lossCutFrom_);
    carried_ = std::max(carried_, lossCutFrom_);
    ownLoss_ = std::max(after, lossCutLost_);
    queueLoss_ = false;
    ownLossAt_ = intervalLast_;
    return true;
  }
  if (ownLoss_ <= 0.0 || intervalLast_ - ownLossAt_ >= kForgetCeiling) return false;
  if (lostShare > kOwnLossSpread * ownLoss_ + kMostShort) return false;
  if (fewReplies) ownLossAt_ = intervalLast_;
  return true;
}

QUORVIN_AUDIO_PATH void LinkPace::EndInterval() {
  intervalOpen_ = false;
  if (period_ <= Clock::duration::zero() || latency_ == 0) return;
  const Clock::duration base = Base();
  queue_ = intervalLeast_ - base;
  // A block's replies go one after another: its last comes this long after its first (the
  // least of the interval, as the least delay).
  if (intervalSpreadSeen_) spread_ = intervalSpread_;
  intervalSpreadSeen_ = false;
  // What the latency leaves the way beyond its fastest and a block's spread; half of it
  // for a standing queue, the rest for the host's and the unit's own unevenness.
  const Clock::duration budget = std::max(static_cast<int>(latency_) * period_ - base - spread_, kSmallestTarget);
  const Clock::duration target = std::max(budget / 2, kSmallestTarget);
  const double lostShare = intervalExpected_ > 0 ? static_cast<double>(intervalLost_) / intervalExpected_ : 0.0;
  // A queue that never emptied all interval: the way was full all along, so the replies
  // came as fast as it carries them.
  const bool full = queue_ > std::max(period_ / 16, kLeastQueue);
  // Any reply lost costs its instance the block, and a queue that overflows drops the
  // last of a block's replies, always the same instances'.
  const bool fewReplies = intervalSettled_ >= kFewestForLoss && intervalShort_ > kMostShort * intervalSettled_;
  // Lost where a queue stands, twice in a row: a queue somewhere overflowing. A way that
  // loses a datagram now and then loses it whatever is sent, and a change of the stream
  // (a block size the unit refuses for a while) costs a few replies once.
  if (queueLoss_ && fewReplies) queueLossAt_ = intervalLast_;
  if (queueLoss_ && intervalLast_ - queueLossAt_ >= kForgetCeiling) queueLoss_ = false;
  bool losing = fewReplies && wasShort_ && (full || queueLoss_);
  wasShort_ = fewReplies;
  // The loss over the last intervals: what a cut for loss answers. Over several, so that
  // the two short ones that call for the cut weigh little in it.
  recentLost_[recentAt_] = intervalLost_;
  recentExpected_[recentAt_] = intervalExpected_;
  recentAt_ = (recentAt_ + 1) % kLossWindow;
  std::uint32_t recentLost = 0, recentExpected = 0;
  for (std::size_t i = 0; i < kLossWindow; ++i) {
    recentLost += recentLost_[i];
    recentExpected += recentExpected_[i];
  }
  const bool waysOwn = WaysOwnLoss(lostShare, fewReplies, target);
  losing = losing && !waysOwn;
  // Blocks silent for want of a reply where a queue stands: played without it, as good
  // as too late.
  if (fewReplies && full) {
    harmedAny_ = true;
    lastHarm_ = intervalLast_;
  }
  intervalExpected_ = intervalLost_ = intervalSettled_ = intervalShort_ = 0;
  // Grown since the last interval, twice in a row or by much at once, while less came
  // back than was sent: the way carries less than is sent. A unit or host that a busy
  // machine holds up more in one interval than in the last grows it too, but sends and
  // answers as much less.
  const Clock::duration growth = queue_ - lastQueue_;
  // Beyond how much the least of an interval swings by itself (a jittery way or unit),
  // which grows it as often as not; a queue on a slower way grows by the way's shortfall
  // each interval. One interval's stall moves the swing little.
  const bool grew = full && growth > std::max({period_ / 16, kLeastQueue, 2 * swing_});
  swing_ = (7 * swing_ + std::min(std::chrono::abs(growth), 2 * swing_ + period_ / 16)) / 8;
  const bool growing = grew && (grewBefore_ || growth > std::max(period_ / 4, kMuchGrowth));
  grewBefore_ = grew;
  lastQueue_ = queue_;
  const double carriedNow = full ? Carried() : share_;
  const double carried = std::min(carriedNow, 1.0);
  // Replies coming well faster than blocks are sent drain a queue by themselves.
  const bool drainsItself = carriedNow > kDrainsItself * share_;
  // A queue alone sheds only once the host played blocks without their replies, or
  // while shedding already: replies a busy machine holds up come late by the clock,
  // but the host's own blocks come as late, and play them.
  // Nothing is judged while the host runs ahead.
  const bool judged = !HostAhead();
  const bool harmed = judged && harmedAny_ && intervalLast_ - lastHarm_ < kHarmRemembered;
  const bool mayShed = judged && (harmed || share_ < 1.0);
  if (harmed && queue_ > budget && !drainsItself) {
    // Beyond what the latency leaves and not draining by itself: every reply behind the
    // queue comes too late to play, and every block sent adds to it (a host that stalled
    // and caught up on a slow way puts the blocks it missed there at once). So few go
    // that it is back at its target within about an interval, then at once as many as
    // the way carries.
    carried_ = carried;
    ceiling_ = SafeShare(budget);
    const double excess = std::chrono::duration<double>(queue_ - target) / Interval();
    share_ = carried * std::min(kDrainFast, 1.0 - excess);
    draining_ = true;
  } else if (harmed && queue_ > target && carried < kCarriesAll * share_) {
    // Blocks played without their replies, and a queue beyond its target that grows:
    // much less, at once, so that it drains within a second, then as many as the way
    // carries.
    carried_ = carried;
    ceiling_ = SafeShare(budget);
    share_ = carried * kDrainFast;
    draining_ = true;
  } else if (draining_ && queue_ <= target) {
    // Drained: the margin kept below what the way carries is enough from here.
    share_ = std::max(share_, ceiling_);
    draining_ = false;
  } else if ((judged && losing) ||
             (mayShed && ((growing && carried < kCarriesAll * share_) || (full && queue_ > target)))) {
    // Replies lost on the way (a queue somewhere full), or a queue standing that is too
    // long, or grows, the way carrying less than is sent (its queue may be shorter than
    // the latency allows, and overflow first): a little less than the way carries, and in
    // short enough runs.
    carried_ = losing ? std::min(carried, share_ * (1.0 - lostShare)) : carried;
    ceiling_ = SafeShare(budget);
    if (losing && ceiling_ < share_) {
      // Whether the loss was the queue's is seen once fewer blocks go.
      lossCut_ = true;
      lossCutFrom_ = share_;
      lossCutLost_ = recentExpected > 0 ? static_cast<double>(recentLost) / recentExpected : lostShare;
      lossCutAt_ = intervalLast_;
      lostAfterCut_ = expectedAfterCut_ = 0;
      queueAfterCut_ = Clock::duration::zero();
      intervalsAfterCut_ = 0;
    }
    share_ = std::min(share_, ceiling_);
  } else if (!full && share_ > ceiling_ && (intervalLate_ > 0 || (queueLoss_ && fewReplies))) {
    // Beyond what the way was found to carry, runs of blocks long enough to come nearly late.
    share_ = ceiling_;
    lastFull_ = intervalLast_;
  } else if (!full) {
    const double below = std::chrono::duration<double>(target - queue_) / target;
    // Up to what the way carried, quickly; beyond it, slowly at first, then faster the
    // longer it has not been full, to find out when it carries more.
    const double sinceFull = std::chrono::duration<double>(intervalLast_ - lastFull_) / kProbeDoubles;
    const double probe = std::min(kGrowth, kProbe * (1.0 + std::max(sinceFull, 0.0)));
    share_ += (share_ < ceiling_ ? kGrowth : probe) * std::clamp(below, 0.0, 1.0);
  }
  if (full) lastFull_ = intervalLast_;
  // A way that has not been full for long carries more now than it did.
  if (ceiling_ < 1.0 && intervalLast_ - lastFull_ > kForgetCeiling) carried_ = ceiling_ = 1.0;
  share_ = std::clamp(share_, kLeast, 1.0);
}

// Between two blocks shed, each block admitted adds what the way takes beyond a period
// for it, (1/carried - 1) periods, and the gap takes a period off. The blocks admitted in
// a row must not add more than three quarters of what the latency leaves (the rest is
// for the unevenness of the host and the unit), and the share stays a little below what
// the way carries, so that a queue drains.
QUORVIN_AUDIO_PATH double LinkPace::SafeShare(Clock::duration budget) const {
  if (carried_ >= 1.0) return 1.0;
  const double periods = std::chrono::duration<double>(budget) / period_;
  const double added = 1.0 / std::max(carried_, kLeast) - 1.0;
  const double inARow = 0.75 * periods / added;
  return std::min(inARow / (1.0 + inARow), carried_ * kDrain);
}
