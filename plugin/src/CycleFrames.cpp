#include "CycleFrames.h"

#include <algorithm>
#include <cmath>

#include "CycleLearner.h"
#include "QuorvinExport.h"

void CycleFrames::reset(int announced, CycleLearner* learner) {
  announced_ = announced;
  learner_ = announced > 0 ? learner : nullptr;
  counted_ = run_ = whole_ = broken_ = unlike_ = 0;
}

QUORVIN_AUDIO_PATH int CycleFrames::current() const { return learner_ ? learner_->unitBlock().frames : announced_; }

QUORVIN_AUDIO_PATH int CycleFrames::unitBlockAfter(std::uint32_t joined, int frames) const {
  if (!learner_) return frames;
  const CycleLearner::UnitBlock block = learner_->unitBlock();
  if (block.frames == frames || static_cast<std::int32_t>(joined - block.after) < 0) return frames;
  return block.frames;
}

QUORVIN_AUDIO_PATH void CycleFrames::observe(int frames, bool atWrap, std::uint32_t joined) {
  if (!learner_ || frames <= 0) return;
  const CycleLearner::UnitBlock block = learner_->unitBlock();
  if (block.settled) return;
  if (atWrap) {
    // The cycle around a wrap tells nothing; the next one starts afresh.
    run_ = 0;
    return;
  }
  if (block.frames < announced_) {
    holdTo(block.frames, frames, joined);
  } else {
    learnFrom(frames, joined);
  }
}

QUORVIN_AUDIO_PATH void CycleFrames::learnFrom(int frames, std::uint32_t joined) {
  // The largest call any instance made: an instance whose cycles are split sees only
  // their parts, which add up to it. A call of the size told makes that size the host's
  // cycle: shorter calls of other instances are its parts, and no smaller size is learnt,
  // which would play them at another delay.
  const int largest = learner_->offerLargest(std::min(frames, announced_));
  if (largest != counted_) {
    counted_ = largest;
    run_ = whole_ = broken_ = 0;
  }
  if (largest >= announced_) return;
  if (frames == largest) {
    countLearning(run_ == 0, largest, joined);
    return;
  }
  run_ += frames;
  if (run_ >= largest) countLearning(run_ == largest, largest, joined);
}

QUORVIN_AUDIO_PATH void CycleFrames::countLearning(bool whole, int largest, std::uint32_t joined) {
  run_ = 0;
  whole_ = whole ? whole_ + 1 : 0;
  broken_ = whole ? 0 : broken_ + 1;
  if (whole_ >= kCyclesToLearn) learner_->learn(largest, joined);
  // A largest call that is no cycle for long was a single one: the cycle is smaller.
  if (broken_ >= kCyclesToLearn) {
    broken_ = 0;
    learner_->forgetLargest(largest);
  }
}

QUORVIN_AUDIO_PATH void CycleFrames::holdTo(int unitFrames, int frames, std::uint32_t joined) {
  if (frames >= unitFrames) {
    countHolding(frames == unitFrames && run_ == 0, joined);
    return;
  }
  run_ += frames;
  if (run_ >= unitFrames) countHolding(run_ == unitFrames, joined);
}

QUORVIN_AUDIO_PATH void CycleFrames::countHolding(bool held, std::uint32_t joined) {
  run_ = 0;
  unlike_ = held ? 0 : unlike_ + 1;
  if (unlike_ >= kCyclesToLearn) learner_->giveUp(joined);
}

QUORVIN_AUDIO_PATH bool CycleFrames::TouchesLoopWrap(const VstTimeInfo& time, int frames) {
  constexpr VstInt32 kLoopKnown = kVstTransportCycleActive | kVstCyclePosValid | kVstTempoValid;
  if ((time.flags & kLoopKnown) != kLoopKnown || !(time.tempo > 0.0) || !(time.sampleRate > 0.0)) return false;
  const double framesPerQuarter = time.sampleRate * 60.0 / time.tempo;
  const double start = time.cycleStartPos * framesPerQuarter;
  const double end = time.cycleEndPos * framesPerQuarter;
  if (!(end > start)) return false;
  // Positions come through quarter notes: within a frame is where the loop turns.
  constexpr double kNear = 1.0;
  return std::fabs(time.samplePos - start) < kNear || std::fabs(time.samplePos + frames - end) < kNear;
}
