#pragma once
// Planar audio: one vector of samples per channel, all the same length.
#include <cstddef>
#include <vector>

namespace vsthost {

struct AudioData {
  int sampleRate = 44100;
  std::vector<std::vector<float>> channels;

  std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

}  // namespace vsthost
