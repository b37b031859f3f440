/*
 * Decides whether an audio file can be the host's input: which options it rules out, which sample
 * rates and lengths pass, and how its channels meet the plug-in's inputs. A refusal leaves a ready
 * message in the error string; for clashing options the message is the return value, and an empty
 * one means no clash.
 */
#include "AudioInputRule.h"

namespace vsthost {

std::string AudioInputRule::rateRange() { return testbedcli::SampleRateRange::text(); }

std::string AudioInputRule::clash(bool file, bool signal, bool rate, bool frames) {
  if (!file) return {};
  if (signal) return "--in and --signal exclude each other: the file is the input";
  if (rate) return "--in and --rate exclude each other: the file's sample rate is the host's";
  if (frames) return "--in and --frames exclude each other: the whole file is processed";
  return {};
}

bool AudioInputRule::check(const AudioData& audio, const std::string& path, std::string& error) {
  return check(audio.sampleRate, audio.frames(), path, error);
}

bool AudioInputRule::check(int sampleRate, std::size_t frames, const std::string& path, std::string& error) {
  if (sampleRate < kLowestRate || sampleRate > kHighestRate) {
    error = path + " is at " + std::to_string(sampleRate) + " Hz: the host runs at " + rateRange();
    return false;
  }
  if (frames == 0) {
    error = path + " holds no audio (0 frames)";
    return false;
  }
  return true;
}

// Both checks run before the channels are touched, so a refused file keeps them as they were. A
// mono file is copied to each input: 1 channel and 2 inputs give 2 equal channels.
bool AudioInputRule::fit(AudioData& audio, const std::string& path, int inputs, std::string& error) {
  if (!check(audio, path, error) || !fits(audio.channels.size(), path, inputs, error)) return false;
  if (audio.channels.size() == 1) audio.channels.resize(static_cast<std::size_t>(inputs), audio.channels.front());
  return true;
}

bool AudioInputRule::fits(std::size_t channels, const std::string& path, int inputs, std::string& error) {
  // Tested first, because a mono file would otherwise pass below and be resized to no channels.
  if (inputs <= 0) {
    error = path + ": the plug-in has no audio input; give --frames (and MIDI) for the length of the run instead";
    return false;
  }
  if (channels == static_cast<std::size_t>(inputs) || channels == 1) return true;
  error = path + " has " + std::to_string(channels) + " channels, the plug-in " + std::to_string(inputs) +
          " inputs: give a file of " + std::to_string(inputs) + " channels, or of 1 to feed every input";
  return false;
}

}  // namespace vsthost
