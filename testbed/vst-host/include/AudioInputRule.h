#pragma once
// What both testbed hosts take as audio input, with the same words when they refuse it:
// a sample rate in their range, some frames, and one channel per input of the plug-in
// (or one channel, which feeds every input).
#include <string>

#include "AudioData.h"
#include "SampleRateRange.h"

namespace vsthost {

class AudioInputRule {
 public:
  static constexpr long kLowestRate = testbedcli::SampleRateRange::kLowest;
  static constexpr long kHighestRate = testbedcli::SampleRateRange::kHighest;

  // "a whole number of hertz from 8000 to 384000"
  static std::string rateRange();
  // What a file given with a generated signal, a rate or a length asks twice, in the words
  // both hosts use; empty when nothing clashes.
  static std::string clash(bool file, bool signal, bool rate, bool frames);
  // The rate and length of a file's audio as read; false with the reason, naming `path`.
  static bool check(const AudioData& audio, const std::string& path, std::string& error);
  static bool check(int sampleRate, std::size_t frames, const std::string& path, std::string& error);
  // check, then the file's channels made the plug-in's `inputs`.
  static bool fit(AudioData& audio, const std::string& path, int inputs, std::string& error);
  // Whether a file of `channels` channels feeds `inputs` inputs: as many, or one for all.
  static bool fits(std::size_t channels, const std::string& path, int inputs, std::string& error);
};

}  // namespace vsthost
