#pragma once
// Writes a sound file through libsndfile in pieces as they come, so that a long output
// never has to be held whole. The kind is the name's (SoundFileKind); samples past full
// scale are held at it, not wrapped round.
#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

#include "WavFile.h"

namespace vsthost {

class SoundFileWriter {
 public:
  SoundFileWriter() = default;
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Whether `path` can be written as asked, told before any work is done and touching
  // nothing: its folder is there and writable, it is not a folder, and its kind holds
  // `channels` channels of `format` at `rate`. False with "cannot write PATH: why".
  static bool check(const std::string& path, int channels, int rate, WavFormat format, std::string& error);

  bool open(const std::string& path, int channels, int rate, WavFormat format, std::string& error);
  // `frames` frames, channel c from planar[c].
  bool write(const std::vector<const float*>& planar, std::size_t frames, std::string& error);
  // Finishes the file's header; false when the file could not be completed.
  bool close(std::string& error);

  bool isOpen() const { return sound_ != nullptr; }
  std::size_t framesWritten() const { return written_; }

 private:
  SNDFILE* sound_ = nullptr;
  std::string path_;
  std::size_t channels_ = 0;
  std::size_t written_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace vsthost
