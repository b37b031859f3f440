#include "SignalGenerator.h"

#include <cmath>
#include <numbers>

namespace vsthost {

AudioData SignalGenerator::generate(Signal signal, int channels, std::size_t frames, int sampleRate) {
  AudioData audio;
  audio.sampleRate = sampleRate;
  audio.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
  for (auto& channel : audio.channels) {
    for (std::size_t i = 0; i < frames; ++i) {
      switch (signal) {
        case Signal::Silence:
          break;
        case Signal::Ramp:
          channel[i] = frames > 1 ? -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(frames - 1) : 0.0f;
          break;
        case Signal::Sine:
          channel[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) /
                                                          static_cast<double>(sampleRate)));
          break;
        case Signal::Impulse:
          channel[i] = i == 0 ? 1.0f : 0.0f;
          break;
      }
    }
  }
  return audio;
}

bool SignalGenerator::parse(const std::string& text, Signal& signal) {
  if (text == "silence")
    signal = Signal::Silence;
  else if (text == "ramp")
    signal = Signal::Ramp;
  else if (text == "sine")
    signal = Signal::Sine;
  else if (text == "impulse")
    signal = Signal::Impulse;
  else
    return false;
  return true;
}

}  // namespace vsthost
