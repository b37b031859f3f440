#pragma once
// Minimal RIFF/WAVE files: 16-bit PCM and 32-bit float, any channel count.
#include <string>

#include "AudioData.h"

namespace vsthost {

enum class WavFormat { Pcm16, Float32 };

class WavFile {
 public:
  // False with a reason in `error` for anything that is not a well-formed file of
  // the two formats.
  static bool read(const std::string& path, AudioData& audio, std::string& error);
  static bool write(const std::string& path, const AudioData& audio, WavFormat format, std::string& error);
};

}  // namespace vsthost
