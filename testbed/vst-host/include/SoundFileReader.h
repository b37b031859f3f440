#pragma once
// Reads a sound file through libsndfile (WAV of any PCM depth or float, AIFF, FLAC, ...) a
// piece at a time, so that a long input is never held whole. A file libsndfile would read
// only in part (a data chunk cut short) is refused, not taken as complete.
#include <sndfile.h>

#include <string>
#include <vector>

#include "AudioSource.h"

namespace vsthost {

class SoundFileReader : public AudioSource {
 public:
  SoundFileReader() = default;
  ~SoundFileReader() override;
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  // False with a reason that names the file: missing, a folder, unreadable, empty, not
  // a sound file, no channel or rate, cut short.
  bool open(const std::string& path, std::string& error);
  // A file of one channel fed to `channels` inputs, each a copy of it.
  void spreadTo(int channels) { spread_ = channels; }
  // The channels the file itself holds.
  int fileChannels() const { return static_cast<int>(fileChannels_); }

  int channels() const override { return spread_ > 0 ? spread_ : static_cast<int>(fileChannels_); }
  int sampleRate() const override { return rate_; }
  std::size_t frames() const override { return frames_; }
  std::size_t read(const std::vector<float*>& planar, std::size_t frames) override;

 private:
  SNDFILE* sound_ = nullptr;
  std::size_t fileChannels_ = 0;
  int spread_ = 0;
  int rate_ = 0;
  std::size_t frames_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace vsthost
