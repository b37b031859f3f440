/*
 * Loads a whole sound file into an AudioData and writes one back, with the samples held as one
 * float array per channel. Both directions hand the file classes a table of channel pointers, and
 * a file that cannot be opened gives false with the reason in `error`.
 */
#include "WavFile.h"

#include <algorithm>

#include "SoundFileKind.h"
#include "SoundFileReader.h"
#include "SoundFileWriter.h"

namespace vsthost {

namespace {

constexpr WavFormat kFormats[] = {WavFormat::Float32, WavFormat::Pcm8, WavFormat::Pcm16, WavFormat::Pcm24,
                                  WavFormat::Pcm32};

constexpr std::size_t kPiece = 4096;

}  // namespace

// `format` is written only on a match; an unknown name leaves it as it was.
bool WavFile::parseFormat(const std::string& text, WavFormat& format) {
  for (WavFormat entry : kFormats)
    if (text == SoundFileKind::formatName(entry)) return format = entry, true;
  return false;
}

std::string WavFile::formatNames() { return "float, pcm8, pcm16, pcm24 or pcm32"; }

bool WavFile::read(const std::string& path, AudioData& audio, std::string& error) {
  SoundFileReader reader;
  if (!reader.open(path, error)) return false;
  audio.sampleRate = reader.sampleRate();
  audio.channels.assign(static_cast<std::size_t>(reader.channels()), {});
  std::vector<float*> planar(audio.channels.size());
  for (std::size_t at = 0;; at += kPiece) {
    for (std::size_t c = 0; c < planar.size(); ++c) {
      // Growing a channel can move its samples, so the pointer is taken again after each resize.
      audio.channels[c].resize(at + kPiece);
      planar[c] = audio.channels[c].data() + at;
    }
    const std::size_t got = reader.read(planar, kPiece);
    // A short read marks the end: 10000 frames arrive as 4096, 4096 and 1808 and are cut to 8192 +
    // 1808. Exactly 8192 frames take a third read, which yields 0.
    if (got < kPiece) {
      for (auto& channel : audio.channels) channel.resize(at + got);
      return true;
    }
  }
}

bool WavFile::write(const std::string& path, const AudioData& audio, WavFormat format, std::string& error) {
  SoundFileWriter writer;
  if (!writer.open(path, static_cast<int>(audio.channels.size()), audio.sampleRate, format, error)) return false;
  std::vector<const float*> planar;
  for (const auto& channel : audio.channels) planar.push_back(channel.data());
  if (!writer.write(planar, audio.frames(), error)) return false;
  return writer.close(error);
}

}  // namespace vsthost
