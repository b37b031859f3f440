/*
 * Turns four kinds of datagram into bytes and back. Each encoder has StartDatagram write the
 * common 108-byte header and then fills in its own body. Each decoder runs CheckHead first, then
 * checks the exact size, and only then returns a datagram; a refusal returns nothing and puts the
 * reason in `why`. PeekKind tells a receiver which decoder to call. The functions keep no state,
 * but the field order in the writers and readers must stay the same.
 */
#include "codec/DatagramCodec.h"

#include <string_view>
#include <utility>

namespace unitcodec {
namespace {

constexpr std::string_view kMagic = "QUOR";

// Byte offsets of the wire layout.
constexpr std::size_t kLengthAt = 4;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kTypeAt = 12;
constexpr std::size_t kTimeAt = 16;
// Follows the time block: 16 + 8 doubles of 8 bytes + 6 words of 4 bytes = 104.
constexpr std::size_t kSequenceAt = 104;
// Where the body of each kind starts, right after the 4-byte sequence.
constexpr std::size_t kAfterHead = 108;

std::string_view TypeCode(DatagramKind kind) {
  switch (kind) {
    case DatagramKind::Midi:
      return "MIDI";
    case DatagramKind::Audio:
      return "AUDI";
    case DatagramKind::AudioRequest:
      return "AREQ";
    case DatagramKind::Error:
      return "ERRR";
  }
  // Reached only for a value outside the enum.
  return "????";
}

// The code must have at least four characters, as those of TypeCode and kMagic do.
void PutCode(Bytes& bytes, std::size_t at, std::string_view code) {
  for (std::size_t i = 0; i < 4; ++i) PutU8(bytes, at + i, static_cast<std::uint8_t>(code[i]));
}

// Does not check the size itself; CheckHead and PeekKind make sure of the whole header before they
// call it.
bool CodeIs(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view code) {
  for (std::size_t i = 0; i < 4; ++i)
    if (GetU8(bytes, at + i) != static_cast<std::uint8_t>(code[i])) return false;
  return true;
}

// A datagram of `size` bytes with magic, length, type and the header fields.
Bytes StartDatagram(std::size_t size, DatagramKind kind, const Head& head) {
  Bytes bytes(size, 0);
  PutCode(bytes, 0, kMagic);
  // The length field leaves out the first 8 bytes, the magic and the field itself: a datagram of
  // 628 bytes carries 620. CheckHead applies the same rule.
  PutU32(bytes, kLengthAt, static_cast<std::uint32_t>(size - 8));
  PutU32(bytes, kVersionAt, head.version);
  PutCode(bytes, kTypeAt, TypeCode(kind));
  const TimeInfo& t = head.time;
  // The array order is the wire order, with samplePos at byte 16 and cycleEndPos at 72. ReadHead
  // lists the same fields and has to change together with this.
  const double doubles[] = {t.samplePos, t.sampleRate,  t.nanoSeconds,   t.ppqPos,
                            t.tempo,     t.barStartPos, t.cycleStartPos, t.cycleEndPos};
  for (std::size_t i = 0; i < 8; ++i) PutF64(bytes, kTimeAt + 8 * i, doubles[i]);
  // These start after the 64 bytes of doubles, so timeSigNumerator is at byte 80 and flags at 100.
  const std::int32_t words[] = {t.timeSigNumerator, t.timeSigDenominator, t.smpteOffset,
                                t.smpteFrameRate,   t.samplesToNextClock, t.flags};
  for (std::size_t i = 0; i < 6; ++i) PutI32(bytes, kTimeAt + 64 + 4 * i, words[i]);
  PutU32(bytes, kSequenceAt, head.sequence);
  return bytes;
}

// Reads up to byte 107 without a check, so it must come after CheckHead. The pointer arrays let it
// walk the fields in the order StartDatagram wrote them.
Head ReadHead(std::span<const std::uint8_t> bytes) {
  Head head;
  head.version = GetU32(bytes, kVersionAt);
  TimeInfo& t = head.time;
  double* doubles[] = {&t.samplePos, &t.sampleRate,  &t.nanoSeconds,   &t.ppqPos,
                       &t.tempo,     &t.barStartPos, &t.cycleStartPos, &t.cycleEndPos};
  for (std::size_t i = 0; i < 8; ++i) *doubles[i] = GetF64(bytes, kTimeAt + 8 * i);
  std::int32_t* words[] = {&t.timeSigNumerator, &t.timeSigDenominator, &t.smpteOffset,
                           &t.smpteFrameRate,   &t.samplesToNextClock, &t.flags};
  for (std::size_t i = 0; i < 6; ++i) *words[i] = GetI32(bytes, kTimeAt + 64 + 4 * i);
  head.sequence = GetU32(bytes, kSequenceAt);
  return head;
}

// Always returns false, so a check can refuse and return in one statement. `why` may be null.
bool Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// Header checks shared by every kind: size, magic, version, type, length field.
bool CheckHead(std::span<const std::uint8_t> bytes, DatagramKind kind, std::string* why) {
  if (bytes.size() < kHeadBytes)
    return Refuse(why, std::to_string(bytes.size()) + " bytes are shorter than the 108-byte header");
  if (!CodeIs(bytes, 0, kMagic)) return Refuse(why, "magic is not QUOR");
  if (GetU32(bytes, kVersionAt) != kVersion) return Refuse(why, "version " + std::to_string(GetU32(bytes, kVersionAt)));
  if (!CodeIs(bytes, kTypeAt, TypeCode(kind))) return Refuse(why, "type is not " + std::string(TypeCode(kind)));
  const std::uint32_t length = GetU32(bytes, kLengthAt);
  // The size is at least 108 by now, so the subtraction cannot wrap below zero.
  if (length != bytes.size() - 8)
    return Refuse(why, "length field " + std::to_string(length) + " for " + std::to_string(bytes.size()) + " bytes");
  return true;
}

// Asks for the exact size: trailing bytes are refused just like missing ones.
bool CheckSize(std::span<const std::uint8_t> bytes, std::size_t expected, std::string* why) {
  if (bytes.size() == expected) return true;
  return Refuse(why, std::to_string(bytes.size()) + " bytes where the fields call for " + std::to_string(expected));
}

}  // namespace

// Lists the requested channels in ascending order, from 0 to 63.
std::vector<unsigned> AudioRequestDatagram::Channels() const {
  std::vector<unsigned> channels;
  for (unsigned c = 0; c < 64; ++c)
    if (HasChannel(c)) channels.push_back(c);
  return channels;
}

// Does not limit the number of events: an empty list is encoded, but DecodeMidi refuses the
// result. The count field has 16 bits.
Bytes EncodeMidi(const MidiDatagram& datagram) {
  const std::size_t count = datagram.events.size();
  Bytes bytes = StartDatagram(kMidiHeadBytes + kMidiEventBytes * count, DatagramKind::Midi, datagram.head);
  PutU16(bytes, kAfterHead, datagram.reserved);
  PutU16(bytes, kAfterHead + 2, static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const MidiEvent& e = datagram.events[i];
    // Within an event the six words take bytes 0 to 23, the MIDI data 24 to 27 and the four single
    // bytes 28 to 31. DecodeMidi reads the same offsets.
    const std::size_t at = kMidiHeadBytes + kMidiEventBytes * i;
    const std::int32_t words[] = {e.type, e.byteSize, e.deltaFrames, e.flags, e.noteLength, e.noteOffset};
    for (std::size_t w = 0; w < 6; ++w) PutI32(bytes, at + 4 * w, words[w]);
    for (std::size_t b = 0; b < 4; ++b) PutU8(bytes, at + 24 + b, e.midiData[b]);
    PutU8(bytes, at + 28, e.detune);
    PutU8(bytes, at + 29, e.noteOffVelocity);
    PutU8(bytes, at + 30, e.reserved1);
    PutU8(bytes, at + 31, e.reserved2);
  }
  return bytes;
}

// The size comes from the samples while channelCount and frames are written as given. DecodeAudio
// accepts the result only if channelCount is 2 and there are 2 * frames samples.
Bytes EncodeAudio(const AudioDatagram& datagram) {
  Bytes bytes = StartDatagram(kAudioHeadBytes + 4 * datagram.samples.size(), DatagramKind::Audio, datagram.head);
  PutU16(bytes, 108, datagram.channel);
  PutU16(bytes, 110, datagram.frames);
  PutU8(bytes, 112, datagram.channelCount);
  PutU8(bytes, 113, datagram.reserved);
  PutU16(bytes, 114, datagram.format);
  for (std::size_t i = 0; i < datagram.samples.size(); ++i) PutF32(bytes, kAudioHeadBytes + 4 * i, datagram.samples[i]);
  return bytes;
}

Bytes EncodeAudioRequest(const AudioRequestDatagram& datagram) {
  Bytes bytes = StartDatagram(kAudioRequestBytes, DatagramKind::AudioRequest, datagram.head);
  PutU16(bytes, 108, datagram.frames);
  PutU8(bytes, 110, datagram.halfLatency);
  PutU8(bytes, 111, datagram.constant);
  for (std::size_t i = 0; i < datagram.mask.size(); ++i) PutU8(bytes, 112 + i, datagram.mask[i]);
  return bytes;
}

Bytes EncodeError(const ErrorDatagram& datagram) {
  Bytes bytes = StartDatagram(kErrorBytes, DatagramKind::Error, datagram.head);
  PutI32(bytes, 108, datagram.code);
  return bytes;
}

// Looks at the size, magic and type only. The version and length field are left to the decoder,
// which can still refuse a datagram that has a kind here.
std::optional<DatagramKind> PeekKind(std::span<const std::uint8_t> bytes, std::string* why) {
  if (bytes.size() < kHeadBytes) {
    Refuse(why, std::to_string(bytes.size()) + " bytes are shorter than the 108-byte header");
    return std::nullopt;
  }
  if (!CodeIs(bytes, 0, kMagic)) {
    Refuse(why, "magic is not QUOR");
    return std::nullopt;
  }
  for (DatagramKind kind : {DatagramKind::Midi, DatagramKind::Audio, DatagramKind::AudioRequest, DatagramKind::Error})
    if (CodeIs(bytes, kTypeAt, TypeCode(kind))) return kind;
  Refuse(why, "unknown type");
  return std::nullopt;
}

std::optional<MidiDatagram> DecodeMidi(std::span<const std::uint8_t> bytes, std::string* why) {
  if (!CheckHead(bytes, DatagramKind::Midi, why)) return std::nullopt;
  // CheckHead vouches for 108 bytes only, and the count lies beyond them.
  if (bytes.size() < kMidiHeadBytes) {
    Refuse(why, "MIDI datagram shorter than its count field");
    return std::nullopt;
  }
  const std::size_t count = GetU16(bytes, kAfterHead + 2);
  if (count < 1 || count > kMaxMidiEvents) {
    Refuse(why, "MIDI count " + std::to_string(count));
    return std::nullopt;
  }
  // Comes before the resize, so the memory taken for events is always matched by bytes that really
  // arrived.
  if (!CheckSize(bytes, kMidiHeadBytes + kMidiEventBytes * count, why)) return std::nullopt;

  MidiDatagram datagram;
  datagram.head = ReadHead(bytes);
  datagram.reserved = GetU16(bytes, kAfterHead);
  datagram.events.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    MidiEvent& e = datagram.events[i];
    const std::size_t at = kMidiHeadBytes + kMidiEventBytes * i;
    std::int32_t* words[] = {&e.type, &e.byteSize, &e.deltaFrames, &e.flags, &e.noteLength, &e.noteOffset};
    for (std::size_t w = 0; w < 6; ++w) *words[w] = GetI32(bytes, at + 4 * w);
    for (std::size_t b = 0; b < 4; ++b) e.midiData[b] = GetU8(bytes, at + 24 + b);
    e.detune = GetU8(bytes, at + 28);
    e.noteOffVelocity = GetU8(bytes, at + 29);
    e.reserved1 = GetU8(bytes, at + 30);
    e.reserved2 = GetU8(bytes, at + 31);
  }
  return datagram;
}

std::optional<AudioDatagram> DecodeAudio(std::span<const std::uint8_t> bytes, std::string* why) {
  if (!CheckHead(bytes, DatagramKind::Audio, why)) return std::nullopt;
  if (bytes.size() < kAudioHeadBytes) {
    Refuse(why, "AUDI datagram shorter than its 116-byte head");
    return std::nullopt;
  }
  AudioDatagram datagram;
  datagram.channel = GetU16(bytes, 108);
  datagram.frames = GetU16(bytes, 110);
  datagram.channelCount = GetU8(bytes, 112);
  datagram.reserved = GetU8(bytes, 113);
  datagram.format = GetU16(bytes, 114);
  // Refused before the size is worked out from it.
  if (datagram.channelCount != 2) {
    Refuse(why, "AUDI channel count " + std::to_string(datagram.channelCount));
    return std::nullopt;
  }
  // For 64 frames this gives 2 * 64 = 128 samples, and the datagram must have 116 + 4 * 128 = 628
  // bytes.
  const std::size_t sampleCount = std::size_t{datagram.channelCount} * datagram.frames;
  if (!CheckSize(bytes, kAudioHeadBytes + 4 * sampleCount, why)) return std::nullopt;

  datagram.head = ReadHead(bytes);
  datagram.samples.resize(sampleCount);
  for (std::size_t i = 0; i < sampleCount; ++i) datagram.samples[i] = GetF32(bytes, kAudioHeadBytes + 4 * i);
  return datagram;
}

std::optional<AudioRequestDatagram> DecodeAudioRequest(std::span<const std::uint8_t> bytes, std::string* why) {
  // The header check runs first and stops the second on failure, so `why` keeps the first reason.
  if (!CheckHead(bytes, DatagramKind::AudioRequest, why) || !CheckSize(bytes, kAudioRequestBytes, why))
    return std::nullopt;
  AudioRequestDatagram datagram;
  datagram.head = ReadHead(bytes);
  datagram.frames = GetU16(bytes, 108);
  datagram.halfLatency = GetU8(bytes, 110);
  datagram.constant = GetU8(bytes, 111);
  for (std::size_t i = 0; i < datagram.mask.size(); ++i) datagram.mask[i] = GetU8(bytes, 112 + i);
  return datagram;
}

// The size is fixed, so after both checks the code at byte 108 can be read directly.
std::optional<ErrorDatagram> DecodeError(std::span<const std::uint8_t> bytes, std::string* why) {
  if (!CheckHead(bytes, DatagramKind::Error, why) || !CheckSize(bytes, kErrorBytes, why)) return std::nullopt;
  ErrorDatagram datagram;
  datagram.head = ReadHead(bytes);
  datagram.code = GetI32(bytes, 108);
  return datagram;
}

}  // namespace unitcodec
