#pragma once
// Datagrams exchanged with a unit on its streaming port. Each record is built in
// host order, converted in place just before it is sent, and a received one is
// checked and converted in place before anything reads it.
//
// On the wire every integer wider than a byte, every float and every double is
// big-endian; four-character fields and single bytes travel as they are.

#include <cstddef>
#include <cstdint>

#include "vst/vst24.h"

inline constexpr std::uint32_t kStreamPacketVersion = 1;
inline constexpr std::size_t kStreamPacketHeaderBytes = 108;
// The length field counts the bytes after itself.
inline constexpr std::size_t kLengthFieldExcludes = 8;

inline constexpr std::size_t kMidiPacketHeadBytes = 112;
inline constexpr std::size_t kMaxMidiEventsPerPacket = 256;
inline constexpr std::size_t kAudioPacketHeadBytes = 116;
inline constexpr std::size_t kAudioRequestPacketBytes = 120;
inline constexpr std::size_t kErrorPacketBytes = 112;
inline constexpr std::size_t kAudioRequestMaskBytes = 8;

inline constexpr std::uint8_t kAudioChannelCount = 2;
inline constexpr std::uint16_t kAudioFormat = 321;
inline constexpr std::uint8_t kAudioRequestConstant = 4;

// Codes a unit sends in an ERRR datagram.
inline constexpr std::int32_t kUnitErrorBufferSize = 1;
inline constexpr std::int32_t kUnitErrorSampleRate = 2;
inline constexpr std::int32_t kUnitErrorBoth = 3;

inline constexpr char kStreamPacketMagic[4] = {'Q', 'U', 'O', 'R'};
inline constexpr char kMidiPacketType[4] = {'M', 'I', 'D', 'I'};
inline constexpr char kAudioPacketType[4] = {'A', 'U', 'D', 'I'};
inline constexpr char kAudioRequestPacketType[4] = {'A', 'R', 'E', 'Q'};
inline constexpr char kErrorPacketType[4] = {'E', 'R', 'R', 'R'};

// The wire offsets are not multiples of 8, so the records are packed to 4.
#pragma pack(push, 4)

struct StreamPacketHeader {
  char magic[4];
  std::uint32_t length;
  std::uint32_t version;
  char type[4];
  VstTimeInfo timeInfo;
  std::uint32_t sequence;
};

struct MidiPacket {
  StreamPacketHeader header;
  std::uint16_t reserved;
  std::uint16_t count;
  VstMidiEvent events[kMaxMidiEventsPerPacket];
};

// The head of an AUDI datagram; channelCount x frames floats follow it in the
// same buffer: all frames of the first channel, then all of the second.
struct AudioPacket {
  StreamPacketHeader header;
  std::uint16_t channel;
  std::uint16_t frames;
  std::uint8_t channelCount;
  std::uint8_t reserved;
  std::uint16_t format;
};

struct AudioRequestPacket {
  StreamPacketHeader header;
  std::uint16_t frames;
  std::uint8_t halfLatency;
  std::uint8_t constant;
  // Channel c is bit (c mod 8) of byte (c div 8); bytes are never swapped.
  std::uint8_t channelMask[kAudioRequestMaskBytes];
};

struct ErrorPacket {
  StreamPacketHeader header;
  std::int32_t code;
};

#pragma pack(pop)

static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(StreamPacketHeader) == kStreamPacketHeaderBytes);
static_assert(offsetof(StreamPacketHeader, length) == 4);
static_assert(offsetof(StreamPacketHeader, version) == 8);
static_assert(offsetof(StreamPacketHeader, type) == 12);
static_assert(offsetof(StreamPacketHeader, timeInfo) == 16);
static_assert(offsetof(StreamPacketHeader, timeInfo) + offsetof(VstTimeInfo, tempo) == 48);
static_assert(offsetof(StreamPacketHeader, timeInfo) + offsetof(VstTimeInfo, timeSigNumerator) == 80);
static_assert(offsetof(StreamPacketHeader, timeInfo) + offsetof(VstTimeInfo, flags) == 100);
static_assert(offsetof(StreamPacketHeader, sequence) == 104);

static_assert(offsetof(MidiPacket, reserved) == 108);
static_assert(offsetof(MidiPacket, count) == 110);
static_assert(offsetof(MidiPacket, events) == kMidiPacketHeadBytes);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(sizeof(MidiPacket) == kMidiPacketHeadBytes + 32 * kMaxMidiEventsPerPacket);

static_assert(offsetof(AudioPacket, channel) == 108);
static_assert(offsetof(AudioPacket, frames) == 110);
static_assert(offsetof(AudioPacket, channelCount) == 112);
static_assert(offsetof(AudioPacket, reserved) == 113);
static_assert(offsetof(AudioPacket, format) == 114);
static_assert(sizeof(AudioPacket) == kAudioPacketHeadBytes);

static_assert(offsetof(AudioRequestPacket, frames) == 108);
static_assert(offsetof(AudioRequestPacket, halfLatency) == 110);
static_assert(offsetof(AudioRequestPacket, constant) == 111);
static_assert(offsetof(AudioRequestPacket, channelMask) == 112);
static_assert(sizeof(AudioRequestPacket) == kAudioRequestPacketBytes);

static_assert(offsetof(ErrorPacket, code) == 108);
static_assert(sizeof(ErrorPacket) == kErrorPacketBytes);

// Datagram sizes in bytes.
constexpr std::size_t MidiPacketBytes(std::size_t count) { return kMidiPacketHeadBytes + sizeof(VstMidiEvent) * count; }
constexpr std::size_t AudioPacketBytes(std::size_t frames) {
  return kAudioPacketHeadBytes + sizeof(float) * kAudioChannelCount * frames;
}
// The value of the length field for a datagram of this many bytes.
constexpr std::uint32_t LengthFieldFor(std::size_t datagramBytes) {
  return static_cast<std::uint32_t>(datagramBytes - kLengthFieldExcludes);
}

// The samples that follow an AUDI head. The packet must sit at the start of an
// aligned buffer that holds them (AudioPacketBytes(frames)).
inline float* AudioSamples(AudioPacket* packet) {
  return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(packet) + kAudioPacketHeadBytes);
}
inline const float* AudioSamples(const AudioPacket* packet) {
  return reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(packet) + kAudioPacketHeadBytes);
}

enum class StreamPacketType { Midi, Audio, AudioRequest, Error, Unknown };

// The type named by the four type bytes (read the same in either byte order).
StreamPacketType StreamPacketTypeOf(const StreamPacketHeader* header);

// Builders: magic, version 1, the type and its constants; every other field zero.
// Only the head is written; event slots and samples are the caller's.
void BuildMidiPacket(MidiPacket* packet);
void BuildAudioPacket(AudioPacket* packet);
// An AREQ has one size, so its length field is set here as well.
void BuildAudioRequestPacket(AudioRequestPacket* packet);

// Marks or tests channel c in the AREQ mask; channels beyond the 64 bits of the
// mask are refused (false) and change nothing.
bool SetRequestChannel(AudioRequestPacket* packet, unsigned channel);
bool RequestsChannel(const AudioRequestPacket* packet, unsigned channel);

// In-place conversion of a built datagram to network order, just before sending.
// MIDI converts at most kMaxMidiEventsPerPacket events; AUDI converts
// channelCount x frames samples, which the caller's buffer must hold.
void MidiPacketToNetwork(MidiPacket* packet);
void AudioPacketToNetwork(AudioPacket* packet);
void AudioRequestPacketToNetwork(AudioRequestPacket* packet);
// The same datagram in one pass over the samples: writes frames samples of each
// channel, in host order at first and second (a null channel goes out as silence),
// after the head in network order, then converts the head. The packet's samples
// are not read.
void AudioPacketToNetwork(AudioPacket* packet, const float* first, const float* second);

// In-place conversion of a received datagram to host order. They trust the
// fields, so received bytes go through ReceivedPacketToHost, which checks first.
void AudioPacketToHost(AudioPacket* packet);
// The head alone; the samples stay as they are.
void AudioPacketHeadToHost(AudioPacket* packet);
void ErrorPacketToHost(ErrorPacket* packet);

// What ReceivedPacketToHost made of a datagram. Audio and Error were converted in
// place; Ignored is a well-formed MIDI or AREQ, which only a unit reads; every
// other value is a refusal, the buffer left as received.
enum class ReceivedPacket {
  Audio,
  Error,
  Ignored,
  BeyondBuffer,
  ShortHeader,
  BadMagic,
  BadVersion,
  UnknownType,
  ShortError,
  ShortAudio,
  BadChannelCount,
  FramesBeyondBuffer,
  FramesBeyondReceived,
  LengthMismatch,
};

// Checks `received` bytes at the start of a buffer of `capacity` bytes and
// converts an accepted AUDI or ERRR to host order. Nothing outside the received
// bytes is read or written, and the buffer needs no particular alignment. Every
// datagram needs the 108-byte header, "QUOR" and version 1; an ERRR needs its
// 112 bytes; an AUDI needs its 116-byte head, 2 channels, all the samples its
// frames field claims, and a length field equal to received - 8.
ReceivedPacket ReceivedPacketToHost(unsigned char* buffer, std::size_t received, std::size_t capacity);
// The same checks and conversions, except that an accepted AUDI's samples stay in
// network order, to be copied out in one pass by AudioSamplesToHost.
ReceivedPacket ReceivedPacketHeadToHost(unsigned char* buffer, std::size_t received, std::size_t capacity);
// Copies the samples of an AUDI whose head alone is in host order (as
// ReceivedPacketHeadToHost leaves it) to `to`, in host order: channelCount x frames.
// Whether every sample may be played: a number no larger than 64 in magnitude (+36 dB over
// full scale: no NaN, no infinity, nothing a unit's mix comes near); all of them are copied
// either way.
bool AudioSamplesToHost(float* to, const AudioPacket* packet);
// Whether samples in host order at `host` are, bit for bit, those of such an AUDI.
bool AudioSamplesMatch(const float* host, const AudioPacket* packet);

// A short description of the outcome for log lines.
const char* ReceivedPacketText(ReceivedPacket outcome);
