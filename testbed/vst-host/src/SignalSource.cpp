/*
 * Streams a generated signal in pieces; the position never passes the length, so the remaining
 * count cannot wrap below zero.
 */
#include "SignalSource.h"

#include <algorithm>

namespace vsthost {

std::size_t SignalSource::read(const std::vector<float*>& planar, std::size_t frames) {
  const std::size_t count = std::min(frames, frames_ - at_);
  for (std::size_t c = 0; c < planar.size(); ++c)
    for (std::size_t f = 0; f < count; ++f) planar[c][f] = SignalGenerator::sample(signal_, c, at_ + f, frames_, rate_);
  at_ += count;
  return count;
}

}  // namespace vsthost
