#include "SignalGenerator.h"

#include <cmath>
#include <numbers>

namespace vsthost {

AudioData SignalGenerator::generate(Signal signal, int channels, std::size_t frames, int sampleRate) {
  AudioData audio;
  audio.sampleRate = sampleRate;
  audio.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
  auto sine = [&](double hertz, std::size_t i) {
    return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(i) /
                                              static_cast<double>(sampleRate)));
  };
  for (std::size_t c = 0; c < audio.channels.size(); ++c) {
    auto& channel = audio.channels[c];
    for (std::size_t i = 0; i < frames; ++i) {
      switch (signal) {
        case Signal::Silence:
          break;
        case Signal::Ramp:
          channel[i] = frames > 1 ? -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(frames - 1) : 0.0f;
          break;
        case Signal::Sine:
          channel[i] = sine(440.0, i);
          break;
        case Signal::Tones:
          channel[i] = sine(220.0 * static_cast<double>(c + 2), i);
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
  else if (text == "tones")
    signal = Signal::Tones;
  else
    return false;
  return true;
}

}  // namespace vsthost
