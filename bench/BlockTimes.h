// The times of a run's blocks and what a user reads from them: the median, the 99th
// percentile and the worst block, and their share of the real-time budget of a block.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

// The rate the budget of a block is counted at.
inline constexpr double kBudgetSampleRate = 44100.0;

// Microseconds the host has for one block of `frames` at kBudgetSampleRate.
double BudgetMicros(int frames);

class BlockTimes {
 public:
  explicit BlockTimes(std::size_t blocks);

  // Never allocates while fewer than `blocks` are added.
  void Add(double micros);
  std::size_t Count() const { return micros_.size(); }

  struct Summary {
    double median = 0;
    double p99 = 0;
    double max = 0;
  };
  Summary Summarise() const;

 private:
  std::vector<double> micros_;
};

}  // namespace bench
