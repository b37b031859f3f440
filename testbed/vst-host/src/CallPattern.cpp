/*
 * Works out how a cycle's frames are cut into calls and in what order the instances run. The
 * answers follow from the settings and the cycle number alone, so equal seeds repeat a run
 * exactly, and cycles can be asked about in any order.
 */
#include "CallPattern.h"

#include <numeric>
#include <utility>

namespace vsthost {

namespace {

// A well-mixed value of (seed, cycle), so that a cycle's size needs no state.
std::uint64_t PatternMix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

}  // namespace

CallPattern& CallPattern::varying(VstInt32 smallest, std::uint32_t seed) {
  smallest_ = smallest;
  seed_ = seed;
  return *this;
}

CallPattern& CallPattern::split(std::vector<VstInt32> cuts, std::optional<std::size_t> instance) {
  cuts_ = std::move(cuts);
  splitInstance_ = instance;
  return *this;
}

CallPattern& CallPattern::shuffled(std::uint32_t seed) {
  orderSeed_ = seed;
  return *this;
}

CallPattern& CallPattern::once(std::uint64_t cycle, VstInt32 frames) {
  odd_ = std::make_pair(cycle, frames);
  return *this;
}

VstInt32 CallPattern::cycleFrames(std::uint64_t cycle) const {
  if (odd_ && odd_->first == cycle) return odd_->second;
  // A smallest size outside 1 to frames_ - 1 turns the variation off.
  if (smallest_ <= 0 || smallest_ >= frames_) return frames_;
  // The 1 makes both ends possible: a smallest size of 32 and a full one of 64 give 33 sizes, 32
  // to 64.
  const auto sizes = static_cast<std::uint64_t>(frames_ - smallest_ + 1);
  return smallest_ + static_cast<VstInt32>(PatternMix((static_cast<std::uint64_t>(seed_) << 32) ^ cycle) % sizes);
}

std::vector<VstInt32> CallPattern::calls(std::size_t instance, std::uint64_t cycle) const {
  const VstInt32 frames = cycleFrames(cycle);
  std::vector<VstInt32> calls;
  VstInt32 done = 0;
  const bool odd = odd_ && odd_->first == cycle;
  // The odd cycle is never cut, so its frame count arrives as one call.
  if (!odd && (!splitInstance_ || *splitInstance_ == instance)) {
    for (VstInt32 cut : cuts_) {
      // Cuts that do not ascend, or that lie at or past the cycle's end, are dropped: with 64
      // frames, cuts at 16, 16 and 80 give calls of 16 and 48.
      if (cut <= done || cut >= frames) continue;
      calls.push_back(cut - done);
      done = cut;
    }
  }
  calls.push_back(frames - done);
  return calls;
}

std::vector<std::size_t> CallPattern::order(std::size_t instances, std::uint64_t cycle) const {
  std::vector<std::size_t> order(instances);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!orderSeed_) return order;
  // Fisher-Yates on the mixed values of (seed, cycle, step).
  const std::uint64_t base = (static_cast<std::uint64_t>(*orderSeed_) << 40) ^ (cycle << 8);
  for (std::size_t i = instances; i > 1; --i) std::swap(order[i - 1], order[PatternMix(base ^ i) % i]);
  return order;
}

}  // namespace vsthost
