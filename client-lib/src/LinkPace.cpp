#include "LinkPace.h"

#include <algorithm>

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
                                              unsigned latency) {
  asked_[block % kAskedKept] = Asked{block, true, at};
  askedAny_ = true;
  lastAsked_ = block;
  period_ = period;
  latency_ = latency;
}

QUORVIN_AUDIO_PATH void LinkPace::NoteReply(std::uint32_t block, Clock::time_point arrived) {
  if (!askedAny_ || rendering_) return;
  const auto behind = static_cast<std::int32_t>(lastAsked_ - block);
  // Ahead of every request, or from long before (a restart, a counter set anew).
  if (behind < 0 || behind >= static_cast<std::int32_t>(4 * kAskedKept)) return;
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
  // The unit answers in order: a block asked for and passed over was lost on the way.
  if (sampled_) {
    const std::uint32_t skipped = std::min<std::uint32_t>(block - lastSampled_ - 1, kAskedKept);
    for (std::uint32_t i = 1; i <= skipped; ++i) {
      const Asked& asked = asked_[(block - i) % kAskedKept];
      if (asked.kept && asked.block == block - i) ++intervalLost_;
    }
  }
  sampled_ = true;
  lastSampled_ = block;
  Sample(std::max(delay, Clock::duration::zero()), arrived);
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
    intervalLost_ = 0;
    intervalLate_ = 0;
  }
  intervalLeast_ = std::min(intervalLeast_, delay);
  ++intervalReplies_;
  if (delay > static_cast<int>(latency_) * period_) ++intervalLate_;
  intervalLast_ = arrived;
  if (arrived - intervalStart_ >= std::max(kShortestInterval, 8 * period_)) EndInterval();
}

QUORVIN_AUDIO_PATH LinkPace::Clock::duration LinkPace::Base() const {
  Clock::duration least = bases_[0];
  for (std::size_t i = 1; i < bucketsFilled_; ++i) least = std::min(least, bases_[i]);
  return least;
}

QUORVIN_AUDIO_PATH double LinkPace::Carried() const {
  const double span = std::chrono::duration<double>(intervalLast_ - intervalStart_).count();
  const double period = std::chrono::duration<double>(period_).count();
  if (intervalReplies_ < 2 || span <= 0.0) return share_;
  return (intervalReplies_ - 1) * period / span;
}

QUORVIN_AUDIO_PATH void LinkPace::EndInterval() {
  intervalOpen_ = false;
  if (period_ <= Clock::duration::zero() || latency_ == 0) return;
  const Clock::duration base = Base();
  queue_ = intervalLeast_ - base;
  // What the latency leaves the way beyond its fastest; half of it for a standing queue,
  // the rest for the host's and the unit's own unevenness.
  const Clock::duration budget = std::max(static_cast<int>(latency_) * period_ - base, kSmallestTarget);
  const Clock::duration target = std::max(budget / 2, kSmallestTarget);
  const std::uint32_t heard = intervalReplies_ + intervalLost_;
  const bool losing = heard >= kFewestForLoss && intervalLost_ > kMostLost * heard;
  // A queue that never emptied all interval: the way was full all along, so the replies
  // came as fast as it carries them.
  const bool full = queue_ > std::max(period_ / 16, kLeastQueue);
  const double carried = full ? std::min(Carried(), share_) : share_;
  if (losing || queue_ > budget) {
    // Replies too late to play or lost on the way: much less, at once.
    share_ = carried * kDrainFast;
  } else if (full && (queue_ > target || (intervalLate_ > 0 && carried < kCarriesAll * share_))) {
    // A queue stands, too long, or some replies came too late while the way carried less
    // than was sent: a little less than it carries, and in short enough runs.
    carried_ = carried;
    ceiling_ = SafeShare(budget);
    share_ = std::min(share_, ceiling_);
  } else if (!full && intervalLate_ > 0 && share_ > ceiling_) {
    // Beyond what the way was found to carry, runs of blocks long enough to come late.
    share_ = ceiling_;
  } else if (!full) {
    const double below = std::chrono::duration<double>(target - queue_) / target;
    // Up to what the way carried, quickly; beyond it, slowly, to find out when it carries more.
    share_ += (share_ < ceiling_ ? kGrowth : kProbe) * std::clamp(below, 0.0, 1.0);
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
