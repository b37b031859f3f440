#pragma once
// Test signals the host feeds when no input file is given.
#include <cstddef>
#include <string>

#include "AudioData.h"

namespace vsthost {

enum class Signal { Silence, Ramp, Sine, Impulse, Tones };

class SignalGenerator {
 public:
  // Ramp: -1 to 1 over the length; Sine: 440 Hz at half scale; Impulse: 1 at frame 0;
  // Tones: a sine at half scale of its own pitch on each channel, 220 Hz x (channel + 2),
  // so that a swapped or duplicated channel shows.
  static AudioData generate(Signal signal, int channels, std::size_t frames, int sampleRate);
  // Frame `i` of channel `channel` of that signal, `frames` long.
  static float sample(Signal signal, std::size_t channel, std::size_t i, std::size_t frames, int sampleRate);
  // Parses "silence", "ramp", "sine", "impulse", "tones".
  static bool parse(const std::string& text, Signal& signal);
};

}  // namespace vsthost
