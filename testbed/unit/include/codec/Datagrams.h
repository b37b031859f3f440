#pragma once
// The streaming datagrams as the unit sees them: plain values, decoded from or
// encoded to the big-endian bytes on the wire.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace unitcodec {

inline constexpr std::size_t kHeadBytes = 108;
inline constexpr std::size_t kMidiHeadBytes = 112;
inline constexpr std::size_t kMidiEventBytes = 32;
inline constexpr std::size_t kMaxMidiEvents = 256;
inline constexpr std::size_t kAudioHeadBytes = 116;
inline constexpr std::size_t kAudioRequestBytes = 120;
inline constexpr std::size_t kErrorBytes = 112;
inline constexpr std::uint32_t kVersion = 1;

enum class DatagramKind { Midi, Audio, AudioRequest, Error };

// The host's time information carried in bytes 16 to 103.
struct TimeInfo {
  double samplePos = 0;
  double sampleRate = 0;
  double nanoSeconds = 0;
  double ppqPos = 0;
  double tempo = 0;
  double barStartPos = 0;
  double cycleStartPos = 0;
  double cycleEndPos = 0;
  std::int32_t timeSigNumerator = 0;
  std::int32_t timeSigDenominator = 0;
  std::int32_t smpteOffset = 0;
  std::int32_t smpteFrameRate = 0;
  std::int32_t samplesToNextClock = 0;
  std::int32_t flags = 0;
  bool operator==(const TimeInfo&) const = default;
};

// Magic, type and length are implied by the datagram and its size. The version
// is written as given, so that a test can send a wrong one.
struct Head {
  std::uint32_t version = kVersion;
  TimeInfo time;
  std::uint32_t sequence = 0;
  bool operator==(const Head&) const = default;
};

struct MidiEvent {
  std::int32_t type = 1;
  std::int32_t byteSize = 32;
  std::int32_t deltaFrames = 0;
  std::int32_t flags = 0;
  std::int32_t noteLength = 0;
  std::int32_t noteOffset = 0;
  std::array<std::uint8_t, 4> midiData{};  // midiData[3] carries the routing byte
  std::uint8_t detune = 0;
  std::uint8_t noteOffVelocity = 0;
  std::uint8_t reserved1 = 0;
  std::uint8_t reserved2 = 0;
  bool operator==(const MidiEvent&) const = default;
};

struct MidiDatagram {
  Head head;
  std::uint16_t reserved = 0;
  std::vector<MidiEvent> events;  // the count field is its size
  bool operator==(const MidiDatagram&) const = default;
};

// The frames field is encoded as given, independent of the samples, so that a
// test can send a datagram that claims more than it carries.
struct AudioDatagram {
  Head head;
  std::uint16_t channel = 0;
  std::uint16_t frames = 0;
  std::uint8_t channelCount = 2;
  std::uint8_t reserved = 0;
  std::uint16_t format = 321;
  std::vector<float> samples;  // all frames of the first channel, then the second's

  float Sample(std::size_t channelIndex, std::size_t frame) const { return samples.at(channelIndex * frames + frame); }
  bool operator==(const AudioDatagram&) const = default;
};

struct AudioRequestDatagram {
  Head head;
  std::uint16_t frames = 0;
  std::uint8_t halfLatency = 0;
  std::uint8_t constant = 4;
  std::array<std::uint8_t, 8> mask{};  // channel c is bit c % 8 of byte c / 8

  void AddChannel(unsigned channel) { mask.at(channel / 8) |= static_cast<std::uint8_t>(1u << (channel % 8)); }
  bool HasChannel(unsigned channel) const { return channel < 64 && ((mask[channel / 8] >> (channel % 8)) & 1u); }
  std::vector<unsigned> Channels() const;
  bool operator==(const AudioRequestDatagram&) const = default;
};

struct ErrorDatagram {
  Head head;
  std::int32_t code = 0;
  bool operator==(const ErrorDatagram&) const = default;
};

}  // namespace unitcodec
