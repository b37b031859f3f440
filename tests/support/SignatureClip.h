#pragma once
// A stereo clip whose every sounding sample tells its frame: seconds of sound between
// `soundStart` and `soundEnd`, silence around them, `frames` long. No other frame within
// 32762 (two periods of 16381, a prime) has a sounding frame's pair of samples, so that a
// sample where another belongs, or silence, shows; every sample is exact in float, negated too.
#include <string>

namespace testsupport {

struct SignatureClip {
  long soundStart = 0, soundEnd = 0, frames = 0;

  float Sample(long frame, int channel) const;
  // Writes it as a 32-bit float WAV file at `sampleRate`.
  bool Write(const std::string& path, int sampleRate) const;
  // The sounding frame nearest `near` whose samples, negated, are `left` and `right`; -1
  // when none is.
  long NegatedFrameOf(float left, float right, long near) const;
};

}  // namespace testsupport
