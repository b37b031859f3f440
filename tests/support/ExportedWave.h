#pragma once
// A stereo WAV file a host exported, read whole with libsndfile.
#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

struct ExportedWave {
  bool read = false;
  SF_INFO info{};
  std::vector<float> samples;  // interleaved

  static ExportedWave Read(const std::string& path);
  float Sample(long frame, int channel) const { return samples[2 * static_cast<std::size_t>(frame) + channel]; }
};

}  // namespace testsupport
