#pragma once
// Whole sound files through libsndfile: WAV of any PCM depth or float, and every other kind
// the library reads (AIFF, FLAC, ...). Written files are WAV unless the name's extension asks
// for another kind the library writes. SoundFileReader and SoundFileWriter do the same a
// piece at a time.
#include <string>

#include "AudioData.h"

namespace vsthost {

enum class WavFormat { Pcm8, Pcm16, Pcm24, Pcm32, Float32 };

class WavFile {
 public:
  // False with a reason that names the file for anything the library cannot read, or
  // that holds no channel or no rate.
  static bool read(const std::string& path, AudioData& audio, std::string& error);
  static bool write(const std::string& path, const AudioData& audio, WavFormat format, std::string& error);
  // "float", "pcm8", "pcm16", "pcm24", "pcm32".
  static bool parseFormat(const std::string& text, WavFormat& format);
  static std::string formatNames();
};

}  // namespace vsthost
