#pragma once
// Reading and comparing what the command-line hosts rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "AudioData.h"
#include "WavFile.h"

namespace rendered {

inline vsthost::AudioData ReadWav(const std::string& path) {
  vsthost::AudioData audio;
  std::string error;
  EXPECT_TRUE(vsthost::WavFile::read(path, audio, error)) << error;
  return audio;
}

inline bool Audible(const vsthost::AudioData& audio) {
  for (const auto& channel : audio.channels)
    for (float sample : channel)
      if (sample != 0.0f) return true;
  return false;
}

// Sample for sample over the first `heard` channels of `expected` (a wrapper's type may
// carry fewer outputs than its plug-in has); the first difference is named.
inline void ExpectSameAudio(const vsthost::AudioData& actual, const vsthost::AudioData& expected,
                            std::size_t heard = std::numeric_limits<std::size_t>::max()) {
  ASSERT_EQ(actual.sampleRate, expected.sampleRate);
  ASSERT_EQ(actual.channels.size(), std::min(expected.channels.size(), heard));
  for (std::size_t c = 0; c < actual.channels.size(); ++c) {
    ASSERT_EQ(actual.channels[c].size(), expected.channels[c].size()) << "channel " << c;
    for (std::size_t i = 0; i < expected.channels[c].size(); ++i)
      ASSERT_EQ(actual.channels[c][i], expected.channels[c][i]) << "channel " << c << " frame " << i;
  }
}

}  // namespace rendered
