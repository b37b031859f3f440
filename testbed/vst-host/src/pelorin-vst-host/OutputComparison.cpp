/*
 * Checks a run's output against the scaled, delayed input while the run goes on. Each add() stores
 * the call's input in a ring per channel, compares the output with the ring's frames from delay_
 * earlier, and folds the call into result_, which print() reports. Calls must follow on in
 * position, as the ring keeps no older input.
 */
#include "OutputComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vsthost {

OutputComparison::OutputComparison(float gain, VstInt32 delay, std::size_t inputChannels, VstInt32 blockFrames)
    : gain_(gain),
      delay_(static_cast<std::size_t>(std::max(delay, 0))),
      blockFrames_(blockFrames),
      history_(inputChannels, std::vector<float>(delay_ + static_cast<std::size_t>(std::max(blockFrames, 1)))) {}

void OutputComparison::add(std::size_t position, const std::vector<const float*>& inputs,
                           const std::vector<std::vector<float>>& outputs, std::size_t frames) {
  // The ring is delay_ plus one block long, so a call may bring at most blockFrames frames. With
  // delay 100 and blocks of 64 it has 164 slots: the call at 128 overwrites frames 0 to 27 and
  // needs 28 to 91.
  const std::size_t span = history_.empty() ? 0 : history_.front().size();
  for (std::size_t c = 0; c < history_.size() && c < inputs.size(); ++c)
    for (std::size_t f = 0; f < frames; ++f) history_[c][(position + f) % span] = inputs[c][f];
  double blockLargest = 0.0;
  bool blockMissing = false;
  for (std::size_t c = 0; c < outputs.size(); ++c) {
    const std::vector<float>* source = c < history_.size() ? &history_[c] : nullptr;
    bool silent = true, due = false;
    for (std::size_t f = 0; f < frames; ++f) {
      const std::size_t t = position + f;
      const double expected = t >= delay_ && source ? static_cast<double>(gain_) * (*source)[(t - delay_) % span] : 0.0;
      const double difference = std::fabs(static_cast<double>(outputs[c][f]) - expected);
      silent = silent && outputs[c][f] == 0.0f;
      due = due || expected != 0.0;
      // A NaN, in or out, is a difference: std::max would keep the old value over it.
      blockLargest = std::isnan(difference) ? difference : std::max(blockLargest, difference);
      if (std::isnan(difference)) ++result_.nans;
    }
    blockMissing = blockMissing || (silent && due);
  }
  // std::max would drop a new NaN here, so it is carried over by hand and stays to the end.
  if (std::isnan(blockLargest) || std::isnan(result_.largest))
    result_.largest = std::numeric_limits<double>::quiet_NaN();
  else
    result_.largest = std::max(result_.largest, blockLargest);
  // A call that starts inside the delay is not counted, though its differences are in largest:
  // with delay 100 and blocks of 64, counting starts at position 128.
  if (position >= delay_) {
    ++result_.compared;
    // Negated so that a NaN, which equals nothing, counts as differing.
    const bool differs = !(blockLargest == 0.0);
    if (differs) ++result_.differing;
    if (differs && blockMissing) ++result_.missing;
    result_.trailing = differs ? result_.trailing + 1 : 0;
  }
}

void OutputComparison::print(int sampleRate) const {
  const auto delay = static_cast<double>(delay_);
  std::printf("latency: %zu samples = %.2f blocks of %d (%.2f ms)\n", delay_, delay / blockFrames_, blockFrames_,
              1000.0 * delay / sampleRate);
  std::printf("dropouts: %zu of %zu blocks after the latency\n", result_.differing, result_.compared);
  std::printf("max abs difference from %g x input: %g%s\n", static_cast<double>(gain_), result_.largest,
              result_.largest == 0.0 && result_.compared > 0 ? " (sample-exact)" : "");
  if (result_.nans > 0)
    std::printf("not a number (NaN): %zu %s, in or out\n", result_.nans, result_.nans == 1 ? "sample" : "samples");
}

}  // namespace vsthost
