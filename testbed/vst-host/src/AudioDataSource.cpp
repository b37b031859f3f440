/*
 * Hands out a planar recording block by block from a running position, returning fewer frames than
 * asked, and finally 0, at its end.
 */
#include "AudioDataSource.h"

#include <algorithm>

namespace vsthost {

std::size_t AudioDataSource::read(const std::vector<float*>& planar, std::size_t frames) {
  const std::size_t count = std::min(frames, audio_.frames() - at_);
  for (std::size_t c = 0; c < planar.size() && c < audio_.channels.size(); ++c)
    std::copy_n(audio_.channels[c].begin() + static_cast<std::ptrdiff_t>(at_), count, planar[c]);
  at_ += count;
  return count;
}

}  // namespace vsthost
