/*
 * Computes test signals one sample at a time and fills whole buffers from them. Each sample
 * depends only on the arguments, with no running phase, so a signal made in pieces equals one made
 * at once.
 */
#include "SignalGenerator.h"

#include <cmath>
#include <numbers>

namespace vsthost {

AudioData SignalGenerator::generate(Signal signal, int channels, std::size_t frames, int sampleRate) {
  AudioData audio;
  audio.sampleRate = sampleRate;
  // The channel count must not be negative: the cast would turn it into a huge size.
  audio.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
  for (std::size_t c = 0; c < audio.channels.size(); ++c)
    for (std::size_t i = 0; i < frames; ++i) audio.channels[c][i] = sample(signal, c, i, frames, sampleRate);
  return audio;
}

float SignalGenerator::sample(Signal signal, std::size_t channel, std::size_t i, std::size_t frames, int sampleRate) {
  auto sine = [&](double hertz) {
    return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(i) /
                                              static_cast<double>(sampleRate)));
  };
  switch (signal) {
    case Signal::Silence:
      break;
    case Signal::Ramp:
      // Runs from -1 to 1 inclusive: 5 frames give -1, -0.5, 0, 0.5, 1. A single frame would
      // divide by zero, so it gives 0.
      return frames > 1 ? -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(frames - 1) : 0.0f;
    case Signal::Sine:
      return sine(440.0);
    case Signal::Tones:
      // Channel 0 gets 440 Hz, channel 1 gets 660 Hz, so swapped channels show.
      return sine(220.0 * static_cast<double>(channel + 2));
    case Signal::Impulse:
      return i == 0 ? 1.0f : 0.0f;
  }
  return 0.0f;
}

// Names match in lower case only; on failure the caller's signal keeps its value.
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
