#include "WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FileBytes.h"

namespace vsthost {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kMaxChannels = 256;

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

}  // namespace

bool WavFile::read(const std::string& path, AudioData& audio, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (bytes.empty()) {
    error = path + ": the file is empty";
    return false;
  }
  // A file cut inside the RIFF header still begins as one does.
  static constexpr unsigned char kRiff[] = {'R', 'I', 'F', 'F'};
  static constexpr unsigned char kWave[] = {'W', 'A', 'V', 'E'};
  const std::size_t head = std::min<std::size_t>(bytes.size(), 4);
  const bool riffSoFar =
      std::memcmp(bytes.data(), kRiff, head) == 0 &&
      (bytes.size() <= 8 || std::memcmp(bytes.data() + 8, kWave, std::min<std::size_t>(bytes.size() - 8, 4)) == 0);
  if (bytes.size() < 12) {
    error = riffSoFar ? path + ": the WAV header is cut short (" + std::to_string(bytes.size()) + " bytes)"
                      : path + " is not a WAV (RIFF/WAVE) file";
    return false;
  }
  if (!riffSoFar) {
    error = path + " is not a WAV (RIFF/WAVE) file";
    return false;
  }
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t declaredData = 0;
  bool cutShort = false;
  std::size_t pos = 12;
  while (pos < bytes.size()) {
    if (pos + 8 > bytes.size()) {
      cutShort = true;
      break;
    }
    std::uint32_t chunkSize = le32(&bytes[pos + 4]);
    const unsigned char* body = &bytes[pos + 8];
    std::size_t available = bytes.size() - pos - 8;
    std::size_t size = std::min<std::size_t>(chunkSize, available);
    if (std::memcmp(&bytes[pos], "fmt ", 4) == 0) {
      if (size < 16) {
        cutShort = true;
        break;
      }
      format = le16(body);
      channels = le16(body + 2);
      rate = le32(body + 4);
      bits = le16(body + 14);
      if (format == kFormatExtensible && size >= 26) format = le16(body + 24);
      haveFormat = true;
    } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
      data = body;
      dataSize = size;
      declaredData = chunkSize;
    }
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat) {
    error = cutShort ? path + ": the WAV header is cut short (" + std::to_string(bytes.size()) + " bytes)"
                     : path + ": no format chunk: not a WAV file this host can read";
    return false;
  }
  bool pcm16 = format == kFormatPcm && bits == 16;
  bool float32 = format == kFormatFloat && bits == 32;
  if (!pcm16 && !float32) {
    error = path + ": only 16-bit PCM and 32-bit float WAV files are supported (this one is format " +
            std::to_string(format) + ", " + std::to_string(bits) + " bits)";
    return false;
  }
  if (channels == 0 || channels > kMaxChannels || rate == 0) {
    error =
        path + ": the format chunk names " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
    return false;
  }
  if (!data) {
    error = path + ": no data chunk (the file holds no audio)";
    return false;
  }
  // A file whose audio was cut off is not taken as complete.
  if (declaredData > dataSize) {
    error = path + ": the data chunk is cut short: it holds " + std::to_string(dataSize) + " of the " +
            std::to_string(declaredData) + " bytes its header announces";
    return false;
  }
  std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  std::size_t frames = dataSize / frameBytes;
  audio.sampleRate = static_cast<int>(rate);
  audio.channels.assign(channels, std::vector<float>(frames));
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t c = 0; c < channels; ++c) {
      const unsigned char* p = data + f * frameBytes + c * (bits / 8);
      if (pcm16) {
        audio.channels[c][f] = static_cast<std::int16_t>(le16(p)) / 32768.0f;
      } else {
        std::uint32_t word = le32(p);
        float value;
        std::memcpy(&value, &word, sizeof value);
        audio.channels[c][f] = value;
      }
    }
  }
  return true;
}

bool WavFile::write(const std::string& path, const AudioData& audio, WavFormat format, std::string& error) {
  std::uint16_t channels = static_cast<std::uint16_t>(audio.channels.size());
  std::uint16_t bits = format == WavFormat::Pcm16 ? 16 : 32;
  std::size_t frames = audio.frames();
  std::uint32_t dataSize = static_cast<std::uint32_t>(frames * channels * (bits / 8));
  std::vector<unsigned char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(out, 36 + dataSize);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, format == WavFormat::Pcm16 ? kFormatPcm : kFormatFloat);
  put16(out, channels);
  put32(out, static_cast<std::uint32_t>(audio.sampleRate));
  put32(out, static_cast<std::uint32_t>(audio.sampleRate) * channels * (bits / 8));
  put16(out, static_cast<std::uint16_t>(channels * (bits / 8)));
  put16(out, bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, dataSize);
  for (std::size_t f = 0; f < frames; ++f) {
    for (const auto& channel : audio.channels) {
      float v = channel[f];
      if (format == WavFormat::Pcm16) {
        float clipped = std::clamp(v, -1.0f, 32767.0f / 32768.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32768.0f))));
      } else {
        std::uint32_t word;
        std::memcpy(&word, &v, sizeof word);
        put32(out, word);
      }
    }
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vsthost
