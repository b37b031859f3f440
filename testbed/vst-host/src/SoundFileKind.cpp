/*
 * Picks a sound file container from a path's extension and tells which sample formats it can hold.
 * The constructor settles the container; the other methods combine it with a sample format into
 * libsndfile's format word and let libsndfile judge the pair. No file is opened, so a path that
 * does not exist yet works too.
 */
#include "SoundFileKind.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

namespace vsthost {

namespace {

struct Kind {
  const char* extension;
  int container;
  const char* name;
};

constexpr Kind kKinds[] = {{".wav", SF_FORMAT_WAV, "WAV"},    {".flac", SF_FORMAT_FLAC, "FLAC"},
                           {".aiff", SF_FORMAT_AIFF, "AIFF"}, {".aif", SF_FORMAT_AIFF, "AIFF"},
                           {".au", SF_FORMAT_AU, "AU"},       {".caf", SF_FORMAT_CAF, "CAF"},
                           {".w64", SF_FORMAT_W64, "Wave64"}};

constexpr WavFormat kEveryFormat[] = {WavFormat::Pcm8, WavFormat::Pcm16, WavFormat::Pcm24, WavFormat::Pcm32,
                                      WavFormat::Float32};

// Only the path's characters are lowered, so extensions in the table must be lower case. The size
// check comes first because the comparison walks back through the path without a bound.
bool EndsWith(const std::string& path, const std::string& extension) {
  return path.size() >= extension.size() &&
         std::equal(extension.rbegin(), extension.rend(), path.rbegin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

// An unknown or absent extension leaves the container at WAV.
SoundFileKind::SoundFileKind(const std::string& path) : container_(SF_FORMAT_WAV), name_("WAV") {
  for (const Kind& kind : kKinds)
    if (EndsWith(path, kind.extension)) {
      container_ = kind.container;
      name_ = kind.name;
      break;
    }
}

int SoundFileKind::formatWord(WavFormat format) const {
  switch (format) {
    case WavFormat::Pcm8:
      // WAV's 8-bit samples are unsigned, the other kinds' signed.
      return container_ |
             (container_ == SF_FORMAT_WAV || container_ == SF_FORMAT_W64 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8);
    case WavFormat::Pcm16:
      return container_ | SF_FORMAT_PCM_16;
    case WavFormat::Pcm24:
      return container_ | SF_FORMAT_PCM_24;
    case WavFormat::Pcm32:
      return container_ | SF_FORMAT_PCM_32;
    case WavFormat::Float32:
      break;
  }
  return container_ | SF_FORMAT_FLOAT;
}

// Probes with one channel at 44100 Hz, so the answer covers container and sample format only, not
// a particular channel count or rate.
bool SoundFileKind::holds(WavFormat format) const {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = formatWord(format);
  return sf_format_check(&info) != 0;
}

WavFormat SoundFileKind::defaultFormat() const {
  // Tried in order of preference: FLAC holds no float samples, so it gets pcm24.
  for (WavFormat format : {WavFormat::Float32, WavFormat::Pcm24, WavFormat::Pcm16})
    if (holds(format)) return format;
  return WavFormat::Pcm16;
}

std::string SoundFileKind::formatsHeld() const {
  std::string list;
  std::string last;
  for (WavFormat format : kEveryFormat) {
    if (!holds(format)) continue;
    // Each name is held back one step so that the final one can follow "or": pcm8, pcm16 and pcm24
    // become "pcm8, pcm16 or pcm24".
    if (!last.empty()) list += list.empty() ? last : ", " + last;
    last = formatName(format);
  }
  return list.empty() ? last : list + " or " + last;
}

const char* SoundFileKind::formatName(WavFormat format) {
  switch (format) {
    case WavFormat::Pcm8:
      return "pcm8";
    case WavFormat::Pcm16:
      return "pcm16";
    case WavFormat::Pcm24:
      return "pcm24";
    case WavFormat::Pcm32:
      return "pcm32";
    case WavFormat::Float32:
      break;
  }
  return "float";
}

}  // namespace vsthost
