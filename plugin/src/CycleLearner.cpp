/*
 * Lets instances that were told the same block size, and start from the same guess, find the
 * host's real cycle together. Attach and Detach count users in a fixed table under its mutex,
 * while the audio path methods touch atomics only. A learner starts at its guess or the told size,
 * may move once from the told size to a smaller one through learn, and is settled back at the told
 * size by giveUp.
 */
#include "CycleLearner.h"

#include <array>
#include <mutex>

#include "QuorvinExport.h"
#include "UnitBlocks.h"

namespace {

// More pairs of told size and answer than one host uses at once.
constexpr std::size_t kLearners = 16;

struct LearnerTable {
  std::mutex mutex;
  std::array<CycleLearner, kLearners> learners;
};

LearnerTable& Learners() {
  static LearnerTable table;
  return table;
}

constexpr std::uint64_t kSettledBit = std::uint64_t{1} << 32;
constexpr int kFramesShift = 33;

}  // namespace

// Zero means no guess. Told 1024, an answer of 1024 or more gives 0, since only a smaller cycle is
// worth guessing.
int CycleLearner::GuessOf(int announced, std::int64_t answered) {
  // A block told that cannot be streamed stays silent whatever the host answers.
  if (QuorvinClient::UnitBlocksOf(announced).span == 0) return 0;
  if (answered < kSmallestGuess || answered >= announced) return 0;
  return static_cast<int>(answered);
}

CycleLearner* CycleLearner::Attach(int announced, int guess) {
  LearnerTable& table = Learners();
  const std::lock_guard lock(table.mutex);
  CycleLearner* free = nullptr;
  for (CycleLearner& learner : table.learners) {
    // An unused entry never matches, even with the same pair, so what it learnt ends with its last
    // user.
    if (learner.users_ == 0) {
      if (!free) free = &learner;
      continue;
    }
    if (learner.announced() == announced && learner.guess() == guess) {
      ++learner.users_;
      return &learner;
    }
  }
  // With the table full the caller gets null, and CycleFrames then keeps to the told size.
  if (!free) return nullptr;
  free->start(announced, guess);
  free->users_ = 1;
  return free;
}

void CycleLearner::Detach(CycleLearner* learner) {
  if (!learner) return;
  const std::lock_guard lock(Learners().mutex);
  if (learner->users_ > 0) --learner->users_;
}

void CycleLearner::start(int announced, int guess) {
  announced_.store(announced, std::memory_order_relaxed);
  guess_.store(guess, std::memory_order_relaxed);
  largest_.store(0, std::memory_order_relaxed);
  unitBlock_.store(Pack({guess > 0 ? guess : announced, 0, false}), std::memory_order_release);
}

// Frames, settled bit and `after` share one word, so a reader never pairs a new size with an old
// starting point.
std::uint64_t CycleLearner::Pack(UnitBlock block) {
  return (static_cast<std::uint64_t>(block.frames) << kFramesShift) | (block.settled ? kSettledBit : 0) | block.after;
}

CycleLearner::UnitBlock CycleLearner::Unpack(std::uint64_t word) {
  return {static_cast<int>(word >> kFramesShift), static_cast<std::uint32_t>(word), (word & kSettledBit) != 0};
}

QUORVIN_AUDIO_PATH int CycleLearner::offerLargest(int frames) {
  int largest = largest_.load(std::memory_order_relaxed);
  // A failed exchange reloads `largest`, so the loop ends once this size is stored or another
  // thread's is at least as large.
  while (frames > largest && !largest_.compare_exchange_weak(largest, frames, std::memory_order_relaxed)) {
  }
  return frames > largest ? frames : largest;
}

QUORVIN_AUDIO_PATH void CycleLearner::forgetLargest(int frames) {
  // Clears only the size the caller judged; a larger one offered meanwhile stays.
  largest_.compare_exchange_strong(frames, 0, std::memory_order_relaxed);
}

QUORVIN_AUDIO_PATH bool CycleLearner::learn(int frames, std::uint32_t joined) {
  std::uint64_t word = unitBlock_.load(std::memory_order_acquire);
  const UnitBlock now = Unpack(word);
  // Set already (by another instance, or as the first guess), or no longer the largest.
  if (now.settled || now.frames != announced() || frames != largest_.load(std::memory_order_relaxed)) return false;
  // `joined + 1` leaves the current call at its old size: learnt at 7, the new size holds from 8.
  return unitBlock_.compare_exchange_strong(word, Pack({frames, joined + 1, false}), std::memory_order_acq_rel);
}

QUORVIN_AUDIO_PATH bool CycleLearner::giveUp(std::uint32_t joined) {
  std::uint64_t word = unitBlock_.load(std::memory_order_acquire);
  if (Unpack(word).settled) return false;
  return unitBlock_.compare_exchange_strong(word, Pack({announced(), joined + 1, true}), std::memory_order_acq_rel);
}
