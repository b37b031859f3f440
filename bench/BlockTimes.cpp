#include "BlockTimes.h"

#include <algorithm>

namespace bench {

double BudgetMicros(int frames) { return 1.0e6 * frames / kBudgetSampleRate; }

BlockTimes::BlockTimes(std::size_t blocks) { micros_.reserve(blocks); }

void BlockTimes::Add(double micros) { micros_.push_back(micros); }

BlockTimes::Summary BlockTimes::Summarise() const {
  if (micros_.empty()) return {};
  std::vector<double> sorted = micros_;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank: the smallest time that at least the given share of the blocks stays within.
  auto rank = [&sorted](double share) {
    const auto index = static_cast<std::size_t>(share * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<std::size_t>(index, 1, sorted.size()) - 1];
  };
  return {rank(0.5), rank(0.99), sorted.back()};
}

}  // namespace bench
