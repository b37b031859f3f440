#pragma once
// Compares a run's output, as each call comes, with gain x the input `delay` frames
// earlier (silence before it): the largest difference, NaNs, and the calls after the
// delay that differ (dropouts). It keeps only the last delay's worth of input.
#include <cstddef>
#include <vector>

#include "vst/vst24.h"

namespace vsthost {

struct Comparison {
  std::size_t compared = 0;
  std::size_t differing = 0;
  std::size_t nans = 0;      // samples that were NaN, in or out
  std::size_t missing = 0;   // differing blocks with a channel silent where audio was due: no reply
  std::size_t trailing = 0;  // differing blocks in a row at the end
  double largest = 0.0;
};

class OutputComparison {
 public:
  OutputComparison(float gain, VstInt32 delay, std::size_t inputChannels, VstInt32 blockFrames);

  // One call of the run, on the plug-in's own timeline (its delay at the start).
  void add(std::size_t position, const std::vector<const float*>& inputs,
           const std::vector<std::vector<float>>& outputs, std::size_t frames);
  const Comparison& result() const { return result_; }
  // The latency, dropout and difference lines of the summary.
  void print(int sampleRate) const;

 private:
  float gain_;
  std::size_t delay_;
  VstInt32 blockFrames_;
  // The input fed, frame i at i mod its length.
  std::vector<std::vector<float>> history_;
  Comparison result_;
};

}  // namespace vsthost
