#pragma once
// The kind of sound file a name asks for, by its extension (WAV unless it names another
// kind libsndfile writes), and the samples that kind holds.
#include <string>

#include "WavFile.h"

namespace vsthost {

class SoundFileKind {
 public:
  explicit SoundFileKind(const std::string& path);

  // libsndfile's container word (SF_FORMAT_WAV, SF_FORMAT_FLAC, ...) and its name.
  int container() const { return container_; }
  const char* name() const { return name_; }
  // What a file of this kind is written with when no format is asked for: float where it
  // holds float, else its deepest PCM (FLAC: pcm24), as a DAW's export offers.
  WavFormat defaultFormat() const;
  bool holds(WavFormat format) const;
  // "pcm8, pcm16 or pcm24": what it holds, for a refusal.
  std::string formatsHeld() const;
  // The full libsndfile format word for `format` in this kind.
  int formatWord(WavFormat format) const;

  static const char* formatName(WavFormat format);

 private:
  int container_;
  const char* name_;
};

}  // namespace vsthost
