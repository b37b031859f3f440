#include "WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "FileBytes.h"

namespace vsthost {

namespace {

constexpr std::size_t kMaxChannels = 256;

// The bytes of a file already read, as libsndfile's virtual file.
struct MemoryFile {
  const std::vector<unsigned char>* bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* data) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->bytes->size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* data) {
  auto* file = static_cast<MemoryFile*>(data);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes->size());
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file->at + offset : size + offset;
  file->at = std::clamp<sf_count_t>(to, 0, size);
  return file->at;
}

sf_count_t Read(void* out, sf_count_t count, void* data) {
  auto* file = static_cast<MemoryFile*>(data);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes->size());
  const sf_count_t n = std::clamp<sf_count_t>(size - file->at, 0, count);
  std::memcpy(out, file->bytes->data() + file->at, static_cast<std::size_t>(n));
  file->at += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* data) { return static_cast<MemoryFile*>(data)->at; }

struct Kind {
  const char* extension;
  int container;
};

constexpr Kind kKinds[] = {{".wav", SF_FORMAT_WAV},  {".flac", SF_FORMAT_FLAC}, {".aiff", SF_FORMAT_AIFF},
                           {".aif", SF_FORMAT_AIFF}, {".au", SF_FORMAT_AU},     {".caf", SF_FORMAT_CAF},
                           {".w64", SF_FORMAT_W64}};

int ContainerOf(const std::string& path) {
  for (const Kind& kind : kKinds) {
    const std::string extension = kind.extension;
    if (path.size() >= extension.size() &&
        std::equal(extension.rbegin(), extension.rend(), path.rbegin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return kind.container;
  }
  return SF_FORMAT_WAV;
}

struct FormatName {
  const char* name;
  WavFormat format;
};

constexpr FormatName kFormats[] = {{"float", WavFormat::Float32},
                                   {"pcm8", WavFormat::Pcm8},
                                   {"pcm16", WavFormat::Pcm16},
                                   {"pcm24", WavFormat::Pcm24},
                                   {"pcm32", WavFormat::Pcm32}};

int SubtypeOf(WavFormat format, int container) {
  switch (format) {
    case WavFormat::Pcm8:
      // WAV's 8-bit samples are unsigned, the other kinds' signed.
      return container == SF_FORMAT_WAV || container == SF_FORMAT_W64 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case WavFormat::Pcm16:
      return SF_FORMAT_PCM_16;
    case WavFormat::Pcm24:
      return SF_FORMAT_PCM_24;
    case WavFormat::Pcm32:
      return SF_FORMAT_PCM_32;
    case WavFormat::Float32:
      break;
  }
  return SF_FORMAT_FLOAT;
}

}  // namespace

bool WavFile::parseFormat(const std::string& text, WavFormat& format) {
  for (const FormatName& entry : kFormats)
    if (text == entry.name) return format = entry.format, true;
  return false;
}

std::string WavFile::formatNames() { return "float, pcm8, pcm16, pcm24 or pcm32"; }

bool WavFile::read(const std::string& path, AudioData& audio, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (bytes.empty()) {
    error = path + ": the file is empty";
    return false;
  }
  MemoryFile file{&bytes};
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sound) {
    error = path + " is not a sound file libsndfile reads (" + sf_strerror(nullptr) + ")";
    return false;
  }
  if (info.channels <= 0 || static_cast<std::size_t>(info.channels) > kMaxChannels || info.samplerate <= 0) {
    error = path + ": the file names " + std::to_string(info.channels) + " channels at " +
            std::to_string(info.samplerate) + " Hz";
    sf_close(sound);
    return false;
  }
  // libsndfile reads what a cut-off file still holds and only notes it in its log
  // ("data : 16384 (should be 15384)"): such a file is refused, not taken as complete.
  char log[4096] = {};
  sf_command(sound, SFC_GET_LOG_INFO, log, sizeof log);
  for (const char* line = std::strstr(log, "data : "); line; line = std::strstr(line + 1, "data : ")) {
    const char* end = std::strchr(line, '\n');
    const std::string text(line, end ? end : line + std::strlen(line));
    const std::size_t should = text.find("(should be ");
    if (should == std::string::npos) continue;
    error = path + ": the data chunk is cut short: it holds " + text.substr(should + 11, text.find(')') - should - 11) +
            " of the " + text.substr(7, text.find(' ', 7) - 7) + " bytes its header announces";
    sf_close(sound);
    return false;
  }
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<float> interleaved;
  std::vector<float> piece(4096 * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(sound, piece.data(), 4096);
    if (got <= 0) break;
    interleaved.insert(interleaved.end(), piece.begin(), piece.begin() + got * info.channels);
  }
  sf_close(sound);
  const std::size_t frames = interleaved.size() / channels;
  audio.sampleRate = info.samplerate;
  audio.channels.assign(channels, std::vector<float>(frames));
  for (std::size_t f = 0; f < frames; ++f)
    for (std::size_t c = 0; c < channels; ++c) audio.channels[c][f] = interleaved[f * channels + c];
  return true;
}

bool WavFile::write(const std::string& path, const AudioData& audio, WavFormat format, std::string& error) {
  const int container = ContainerOf(path);
  SF_INFO info{};
  info.samplerate = audio.sampleRate;
  info.channels = static_cast<int>(audio.channels.size());
  info.format = container | SubtypeOf(format, container);
  if (!sf_format_check(&info)) {
    std::string samples;
    for (const FormatName& entry : kFormats)
      if (entry.format == format) samples = entry.name;
    error = "cannot write " + path + ": that kind of file does not hold " + std::to_string(info.channels) +
            " channels of " + samples + " samples at " + std::to_string(info.samplerate) + " Hz";
    return false;
  }
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!sound) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples past full scale are held at it, not wrapped round.
  sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const std::size_t frames = audio.frames();
  const std::size_t channels = audio.channels.size();
  std::vector<float> interleaved(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::size_t c = 0; c < channels; ++c) interleaved[f * channels + c] = audio.channels[c][f];
  const sf_count_t wrote = sf_writef_float(sound, interleaved.data(), static_cast<sf_count_t>(frames));
  const std::string why = sf_strerror(sound);
  const bool closed = sf_close(sound) == 0;
  if (wrote != static_cast<sf_count_t>(frames) || !closed) {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace vsthost
