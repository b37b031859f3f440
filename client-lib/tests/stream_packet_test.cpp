// The library's datagrams checked byte for byte against the simulated unit's own
// codec, which is written apart from the library, in both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "StreamPacket.h"
#include "codec/DatagramCodec.h"
#include "testing/UnitTime.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Marks bytes inside a live allocation as off limits, which AddressSanitizer would otherwise let
// code touch because they belong to the buffer.
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
// Without AddressSanitizer both macros do nothing. The casts to void still use the arguments, so a
// caller's variables don't become unused and the calls compile the same way in either build.
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

using simunit::AsUnitTime;
using unitcodec::Bytes;

// Each field gets its own non-zero value, some of them negative, so two fields that trade places
// or one that loses its sign show up in a comparison. The tempo of 120.0 is also checked as raw
// bytes in the datagrams.
VstTimeInfo SampleTime() {
  VstTimeInfo t{};
  t.samplePos = 1024.0;
  t.sampleRate = 48000.0;
  t.nanoSeconds = 1.5e12;
  t.ppqPos = 3.25;
  t.tempo = 120.0;
  t.barStartPos = 2.0;
  t.cycleStartPos = -1.0;
  t.cycleEndPos = 8.5;
  t.timeSigNumerator = 3;
  t.timeSigDenominator = 4;
  t.smpteOffset = -5;
  t.smpteFrameRate = 6;
  t.samplesToNextClock = 7;
  t.flags = 0x2f03;
  return t;
}

// Four different bytes, so a missing or partial byte swap can't produce the same number again.
constexpr std::uint32_t kSequence = 0x01020304;

// Heap storage that the test owns, pre-filled with garbage so that a builder
// that forgets a field shows.
template <typename Record>
struct Storage {
  // The size is in bytes and not in records, because an audio packet's samples follow its fixed
  // head: 64 frames need 628 bytes. An array of unsigned char from new is aligned for any ordinary
  // object that fits in it, which the casts below depend on.
  explicit Storage(std::size_t bytes) : size(bytes), raw(new unsigned char[bytes]) {
    std::memset(raw.get(), 0xAA, bytes);
  }
  Record* operator->() { return reinterpret_cast<Record*>(raw.get()); }
  Record* get() { return reinterpret_cast<Record*>(raw.get()); }
  // Copies the leading bytes as they would go out. The caller must not ask for more than `size`,
  // since nothing here checks it.
  Bytes Wire(std::size_t bytes) const { return Bytes(raw.get(), raw.get() + bytes); }
  std::size_t size;
  std::unique_ptr<unsigned char[]> raw;
};

// The range must lie within the bytes: `at + count` may equal the size but not pass it. Unlike
// `at()`, iterator arithmetic does not report an overrun.
Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// The array of 5 is four letters and the closing NUL, so a tag of another length does not compile.
// The length field counts what follows its own end, so it is the datagram's size less 8: 144 bytes
// carry 136.
void ExpectHeadBytes(const Bytes& wire, const char (&type)[5], std::uint32_t lengthField) {
  EXPECT_EQ(std::string(wire.begin(), wire.begin() + 4), "QUOR");
  EXPECT_EQ(std::string(wire.begin() + 12, wire.begin() + 16), type);
  EXPECT_EQ(unitcodec::GetU32(wire, 4), lengthField);
}

// Makes events that can be told apart by index, so a slot that is skipped, repeated or left
// unswapped is noticed. For i = 200 the delta is 200, the note length 1200 and the note offset
// -200. The key wraps to 72, as a MIDI data byte has seven bits, so the key alone would not tell
// 72 from 200.
VstMidiEvent NumberedEvent(int i) {
  VstMidiEvent e{};
  e.type = 1;
  e.byteSize = 32;
  e.deltaFrames = i;
  e.flags = 1;
  e.noteLength = 1000 + i;
  e.noteOffset = -i;
  e.midiData[0] = static_cast<char>(0x90);
  e.midiData[1] = static_cast<char>(i & 0x7f);
  e.midiData[2] = 100;
  e.midiData[3] = static_cast<char>(0x25);
  e.detune = static_cast<char>(-3);
  e.noteOffVelocity = 64;
  return e;
}

// The library's record holds plain chars, which may be signed, while the unit's codec holds
// unsigned bytes. Without the casts a status of 0x90 could be compared as -112 against 144, and a
// detune of -3 as -3 against 253.
void ExpectSameEvent(const unitcodec::MidiEvent& got, const VstMidiEvent& sent) {
  EXPECT_EQ(got.type, sent.type);
  EXPECT_EQ(got.byteSize, sent.byteSize);
  EXPECT_EQ(got.deltaFrames, sent.deltaFrames);
  EXPECT_EQ(got.flags, sent.flags);
  EXPECT_EQ(got.noteLength, sent.noteLength);
  EXPECT_EQ(got.noteOffset, sent.noteOffset);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(got.midiData[b], static_cast<std::uint8_t>(sent.midiData[b]));
  EXPECT_EQ(got.detune, static_cast<std::uint8_t>(sent.detune));
  EXPECT_EQ(got.noteOffVelocity, static_cast<std::uint8_t>(sent.noteOffVelocity));
  EXPECT_EQ(got.reserved1, static_cast<std::uint8_t>(sent.reserved1));
  EXPECT_EQ(got.reserved2, static_cast<std::uint8_t>(sent.reserved2));
}

// Sends `count` numbered events the way the streaming operations will.
Bytes SentMidi(int count) {
  // The whole record is allocated even for one event, so `count` may go up to the record's 256
  // slots and no further; the loop below does not check it.
  Storage<MidiPacket> packet(sizeof(MidiPacket));
  BuildMidiPacket(packet.get());
  // The builder clears the time info, so the time has to be filled in after it has run.
  packet->header.timeInfo = SampleTime();
  packet->header.sequence = kSequence;
  for (int i = 0; i < count; ++i) packet->events[i] = NumberedEvent(i);
  packet->count = static_cast<std::uint16_t>(count);
  // The length covers only the events in use, not the full record.
  packet->header.length = LengthFieldFor(MidiPacketBytes(count));
  // Conversion comes last: it reads the count in host order, and afterwards the fields are in
  // network order and no longer usable as numbers here.
  MidiPacketToNetwork(packet.get());
  return packet.Wire(MidiPacketBytes(count));
}

}  // namespace

TEST(StreamPacket, MidiDatagramsMatchTheUnitsDecoding) {
  // The smallest datagram with an event in it and the full record.
  for (int count : {1, 256}) {
    SCOPED_TRACE(count);
    const Bytes wire = SentMidi(count);
    // A head of 112 bytes plus 32 for each event: 112 + 32 = 144, and 112 + 256 * 32 = 8304.
    ASSERT_EQ(wire.size(), count == 1 ? 144u : 8304u);
    ExpectHeadBytes(wire, "MIDI", count == 1 ? 136u : 8296u);
    // The tempo lies at byte 48, after 16 bytes of magic, length, version and type and four
    // doubles of 8 bytes. 120.0 is 0x405E000000000000 as a double, most significant byte first.
    // This pins the byte order without going through either codec.
    EXPECT_EQ(Slice(wire, 48, 8), (Bytes{0x40, 0x5E, 0, 0, 0, 0, 0, 0}));

    std::string why;
    const auto midi = unitcodec::DecodeMidi(wire, &why);
    // Has to be an ASSERT, as the lines below dereference the result.
    ASSERT_TRUE(midi) << why;
    EXPECT_EQ(midi->head.version, 1u);
    EXPECT_EQ(midi->head.time, AsUnitTime(SampleTime()));
    EXPECT_EQ(midi->head.sequence, kSequence);
    EXPECT_EQ(midi->reserved, 0u);
    // 256 is 0x0100: a count swapped before the loop would convert one event only.
    ASSERT_EQ(midi->events.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ExpectSameEvent(midi->events[i], NumberedEvent(i));
  }

  // A count beyond the record's 256 slots converts no more than the record holds.
  Storage<MidiPacket> overfull(sizeof(MidiPacket));
  BuildMidiPacket(overfull.get());
  // Only the count is raised; the storage still ends after 256 slots, so converting a 257th event
  // would run off the allocation.
  overfull->count = 300;
  MidiPacketToNetwork(overfull.get());
  // 300 is 0x012C. The count itself goes out as it was set, and only the number of events
  // converted is capped.
  EXPECT_EQ(Slice(overfull.Wire(kMidiPacketHeadBytes), 110, 2), (Bytes{0x01, 0x2C}));
}

// Fills the packet by hand with two channels of 64 frames and converts it in place. The channel
// count and the format are not set here, so checking them further down tests what the library
// fills in by itself.
TEST(StreamPacket, AudioDatagramMatchesTheUnitsDecoding) {
  constexpr std::uint16_t kFrames = 64;
  Storage<AudioPacket> packet(AudioPacketBytes(kFrames));
  BuildAudioPacket(packet.get());
  packet->header.timeInfo = SampleTime();
  packet->header.sequence = kSequence;
  packet->header.length = LengthFieldFor(AudioPacketBytes(kFrames));
  packet->channel = 18;
  packet->frames = kFrames;
  std::vector<float> samples(2 * kFrames);
  // The channels lie one after the other, not interleaved. The first rises from 0 to 15.75 and the
  // second falls from -65 to -128, so no value occurs in both and swapped channels would show.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i < kFrames ? 0.25f * i : -1.0f - i;
  std::memcpy(AudioSamples(packet.get()), samples.data(), samples.size() * sizeof(float));
  AudioPacketToNetwork(packet.get());

  const Bytes wire = packet.Wire(packet.size);
  // 116 bytes of head and 2 * 64 samples of 4 bytes: 116 + 512 = 628.
  ASSERT_EQ(wire.size(), 628u);
  ExpectHeadBytes(wire, "AUDI", 620);
  EXPECT_EQ(Slice(wire, 48, 8), (Bytes{0x40, 0x5E, 0, 0, 0, 0, 0, 0}));
  // The second channel starts after the head and 64 floats: 116 + 64 * 4 = 372.
  EXPECT_EQ(Slice(wire, 372, 4), (Bytes{0xC2, 0x82, 0, 0}));  // -65.0f, the second channel's first sample

  std::string why;
  const auto audio = unitcodec::DecodeAudio(wire, &why);
  ASSERT_TRUE(audio) << why;
  EXPECT_EQ(audio->head.version, 1u);
  EXPECT_EQ(audio->head.time, AsUnitTime(SampleTime()));
  EXPECT_EQ(audio->head.sequence, kSequence);
  EXPECT_EQ(audio->channel, 18u);
  EXPECT_EQ(audio->frames, kFrames);
  EXPECT_EQ(audio->channelCount, 2u);
  EXPECT_EQ(audio->reserved, 0u);
  EXPECT_EQ(audio->format, 321u);
  // Exact equality is right for these floats, because their bytes are only reordered and no
  // arithmetic is done on them.
  EXPECT_EQ(audio->samples, samples);
}

// Writing the input in network order in one pass gives the datagram that copying it in
// and converting in place gives, a missing channel going out as silence.
TEST(StreamPacket, AudioWrittenInOnePassIsTheAudioConvertedInPlace) {
  struct Case {
    std::uint16_t frames;
    bool first;
    bool second;
  };
  // All four pairings of present and missing channels are tried at 64 frames. The other sizes are
  // edges: 1 frame, no frames, where the datagram is the head alone, and 1021, which is not a
  // multiple of four.
  for (const Case& c : {Case{64, true, true}, Case{64, false, true}, Case{64, true, false}, Case{64, false, false},
                        Case{1, true, true}, Case{0, true, true}, Case{1021, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, first " << c.first << ", second " << c.second);
    std::vector<float> first(c.frames), second(c.frames);
    for (std::size_t i = 0; i < c.frames; ++i) {
      first[i] = 0.25f * static_cast<float>(i) - 3.0f;
      // Fractions such as -1/3 fill the low bits of the float too, so a wrong order among the
      // lower bytes can't hide behind zeros.
      second[i] = -1.0f / static_cast<float>(i + 1);
    }
    // Both packets get the same head from here, so any difference between the two datagrams comes
    // from how the samples were written.
    auto built = [&](Storage<AudioPacket>& packet) {
      BuildAudioPacket(packet.get());
      packet->header.timeInfo = SampleTime();
      packet->header.sequence = kSequence;
      packet->header.length = LengthFieldFor(AudioPacketBytes(c.frames));
      packet->channel = 7;
      packet->frames = c.frames;
    };
    Storage<AudioPacket> inPlace(AudioPacketBytes(c.frames));
    built(inPlace);
    float* samples = AudioSamples(inPlace.get());
    for (std::size_t i = 0; i < c.frames; ++i) {
      // The reference writes silence out as 0.0f, while the one-pass call below is told of a
      // missing channel by a null pointer.
      samples[i] = c.first ? first[i] : 0.0f;
      samples[c.frames + i] = c.second ? second[i] : 0.0f;
    }
    AudioPacketToNetwork(inPlace.get());
    Storage<AudioPacket> onePass(AudioPacketBytes(c.frames));
    built(onePass);
    AudioPacketToNetwork(onePass.get(), c.first ? first.data() : nullptr, c.second ? second.data() : nullptr);
    // The datagrams are compared whole, so the head has to be converted the same way by both
    // overloads.
    EXPECT_EQ(onePass.Wire(onePass.size), inPlace.Wire(inPlace.size));
  }
}

// Copying a reply's samples out of network order gives what converting it in place
// gives, and the check converts the head alone.
TEST(StreamPacket, ReceivedSamplesCopiedOutInOnePassAreTheSamplesConvertedInPlace) {
  for (std::uint16_t frames : {64, 1, 0, 1021}) {
    SCOPED_TRACE(frames);
    unitcodec::AudioDatagram sent{{1, AsUnitTime(SampleTime()), kSequence}, 3, frames, 2, 0, 321, {}};
    // At the longest size the values run from -9 to just under 15, well inside the bound of 64, so
    // the copy below has to report them as playable.
    for (int i = 0; i < 2 * frames; ++i) sent.samples.push_back(static_cast<float>(i) * 0.75f / 64.0f - 9.0f);
    const Bytes wire = unitcodec::EncodeAudio(sent);
    std::vector<unsigned char> inPlace(wire.begin(), wire.end());
    ASSERT_EQ(ReceivedPacketToHost(inPlace.data(), wire.size(), wire.size()), ReceivedPacket::Audio);
    // An odd address, as a received datagram may have.
    std::vector<unsigned char> headOnly(wire.size() + 1);
    // The datagram starts one byte into the buffer, which is why each later access adds 1.
    std::memcpy(headOnly.data() + 1, wire.data(), wire.size());
    ASSERT_EQ(ReceivedPacketHeadToHost(headOnly.data() + 1, wire.size(), wire.size()), ReceivedPacket::Audio);
    // `inPlace` went through the full conversion, so its head is the reference for the head-only
    // one.
    EXPECT_EQ(std::memcmp(headOnly.data() + 1, inPlace.data(), kAudioPacketHeadBytes), 0) << "the head";
    EXPECT_EQ(std::memcmp(headOnly.data() + 1 + kAudioPacketHeadBytes, wire.data() + kAudioPacketHeadBytes,
                          wire.size() - kAudioPacketHeadBytes),
              0)
        << "the samples stay as received";
    std::vector<float> copied(2 * static_cast<std::size_t>(frames));
    AudioPacket head;
    // Copied into a local packet because its fields must not be read through a pointer to an odd
    // address.
    std::memcpy(&head, headOnly.data() + 1, sizeof head);
    // The head must already be in host order here: the call is given no count, so the number of
    // samples can only come from the packet. The destination needs room for 2 * frames floats.
    EXPECT_TRUE(AudioSamplesToHost(copied.data(), reinterpret_cast<const AudioPacket*>(headOnly.data() + 1)));
    EXPECT_EQ(copied, sent.samples);
    // Compares samples in host order with the packet's samples, which are still in network order.
    EXPECT_TRUE(AudioSamplesMatch(copied.data(), reinterpret_cast<const AudioPacket*>(headOnly.data() + 1)));
    EXPECT_EQ(head.frames, frames);
  }
}

// A reply's samples are judged as they are copied out: one sample that is not a number
// or lies beyond 64 in magnitude makes the reply unplayable, wherever it lies (in a run
// of four the copy takes at once, or in the tail after them), and the copy is whole
// either way. Anything a real mix reaches, however far over full scale, passes.
struct SampleRangeCase {
  const char* name;
  float value;
  bool playable;
};

TEST(StreamPacket, ReceivedSamplesBeyondARealMixAreTold) {
  // The bound of 64 is itself playable, with either sign. The float next above it, 64 + 2^-17, is
  // the smallest that is refused, so these pairs fix the limit to a single step.
  const SampleRangeCase cases[] = {
      {"FullScale", 1.0f, true},
      {"FarOverFullScale", 48.0f, true},
      {"AtTheBound", 64.0f, true},
      {"NegativeAtTheBound", -64.0f, true},
      {"NegativeZero", -0.0f, true},
      {"Subnormal", std::numeric_limits<float>::denorm_min(), true},
      {"JustBeyond", std::nextafter(64.0f, 1e30f), false},
      {"NegativeJustBeyond", -std::nextafter(64.0f, 1e30f), false},
      {"CountingTone", 1e8f, false},
      {"ABillion", 1e9f, false},
      {"TwoToTheThirty", 1073741824.0f, false},
      {"Huge", 1e30f, false},
      {"Largest", std::numeric_limits<float>::max(), false},
      {"Infinity", std::numeric_limits<float>::infinity(), false},
      {"NegativeInfinity", -std::numeric_limits<float>::infinity(), false},
      {"QuietNaN", std::numeric_limits<float>::quiet_NaN(), false},
      {"NegativeNaN", -std::numeric_limits<float>::quiet_NaN(), false},
      {"SignallingNaN", std::numeric_limits<float>::signaling_NaN(), false},
  };
  // 2 x 7 samples: three runs of four, then a tail of two.
  constexpr std::uint16_t kFrames = 7;
  for (const SampleRangeCase& c : cases) {
    // With runs at 0-3, 4-7 and 8-11 and a tail at 12-13, these positions put the bad sample in
    // each run once and last in the tail. They also cover both channels, as the second starts at
    // sample 7.
    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{9}, std::size_t{13}}) {
      SCOPED_TRACE(testing::Message() << c.name << " at sample " << at);
      unitcodec::AudioDatagram sent{{1, AsUnitTime(SampleTime()), kSequence}, 3, kFrames, 2, 0, 321, {}};
      sent.samples.assign(2 * kFrames, 0.5f);
      sent.samples[at] = c.value;
      Bytes wire = unitcodec::EncodeAudio(sent);
      ASSERT_EQ(ReceivedPacketHeadToHost(wire.data(), wire.size(), wire.size()), ReceivedPacket::Audio);
      std::vector<float> copied(2 * kFrames);
      const auto* packet = reinterpret_cast<const AudioPacket*>(wire.data());
      // The return value judges the samples; it does not say whether they were copied.
      EXPECT_EQ(AudioSamplesToHost(copied.data(), packet), c.playable);
      // Compared as bytes, because a NaN is unequal to itself and -0.0 equals 0.0 when compared as
      // floats.
      EXPECT_EQ(std::memcmp(copied.data(), sent.samples.data(), copied.size() * sizeof(float)), 0);
      // Has to hold for the NaN cases too, which a plain float comparison would fail.
      EXPECT_TRUE(AudioSamplesMatch(copied.data(), packet));
      // Changes a sample other than the one under test, from 0.5 to 0.25, so the mismatch does not
      // hang on the special value.
      copied[at == 0 ? 1 : 0] = 0.25f;
      EXPECT_FALSE(AudioSamplesMatch(copied.data(), packet));
    }
  }
}

// The channel mask is a run of bytes and not a number, so it must reach the wire in the order it
// has in memory, while the fields around it are swapped.
TEST(StreamPacket, AudioRequestMaskTravelsUnswapped) {
  Storage<AudioRequestPacket> packet(sizeof(AudioRequestPacket));
  BuildAudioRequestPacket(packet.get());
  packet->header.sequence = kSequence;
  packet->frames = 256;
  packet->halfLatency = 4;
  for (unsigned c : {0u, 3u, 17u}) EXPECT_TRUE(SetRequestChannel(packet.get(), c));
  // The mask has 64 bits, so 63 is the last channel it can name; a higher one is refused and must
  // leave the mask alone.
  EXPECT_FALSE(SetRequestChannel(packet.get(), 64));
  // Goes on past 63 so that asking about a channel outside the mask is seen to answer false.
  for (unsigned c = 0; c < 70; ++c) EXPECT_EQ(RequestsChannel(packet.get(), c), c == 0 || c == 3 || c == 17) << c;
  AudioRequestPacketToNetwork(packet.get());

  const Bytes wire = packet.Wire(packet.size);
  ExpectHeadBytes(wire, "AREQ", 112);
  // Channel c is bit c % 8 of byte c / 8, lowest bit first. Channels 0 and 3 give 0x01 + 0x08 =
  // 0x09 in byte 0, and channel 17 gives bit 1 of byte 2, which is 0x02.
  EXPECT_EQ(Slice(wire, 112, 8), (Bytes{0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));

  std::string why;
  const auto request = unitcodec::DecodeAudioRequest(wire, &why);
  ASSERT_TRUE(request) << why;
  EXPECT_EQ(request->head.version, 1u);
  EXPECT_EQ(request->head.time, unitcodec::TimeInfo{});  // the builder cleared the garbage
  EXPECT_EQ(request->head.sequence, kSequence);
  EXPECT_EQ(request->frames, 256u);
  EXPECT_EQ(request->halfLatency, 4u);
  EXPECT_EQ(request->constant, 4u);
  EXPECT_EQ(request->Channels(), (std::vector<unsigned>{0, 3, 17}));
}

// The receiving direction: the unit's codec encodes, the library converts in place, and the fields
// are compared with what was sent.
TEST(StreamPacket, ReceivedAudioAndErrorMatchTheUnitsEncoding) {
  unitcodec::Head head{1, AsUnitTime(SampleTime()), kSequence};
  unitcodec::AudioDatagram sent{head, 5, 64, 2, 0, 321, {}};
  for (int i = 0; i < 128; ++i) sent.samples.push_back(i * 0.5f - 7.0f);
  const Bytes audioWire = unitcodec::EncodeAudio(sent);

  // The conversion goes through bytes, so an odd address is as good as an aligned one.
  for (std::size_t offset : {0u, 1u}) {
    SCOPED_TRACE(offset);
    std::vector<unsigned char> buffer(offset + audioWire.size());
    std::memcpy(buffer.data() + offset, audioWire.data(), audioWire.size());
    ASSERT_EQ(ReceivedPacketToHost(buffer.data() + offset, audioWire.size(), audioWire.size()), ReceivedPacket::Audio);

    AudioPacket got;
    // The packet may sit at an odd address, so its head is copied to an aligned local before any
    // field is read.
    std::memcpy(&got, buffer.data() + offset, sizeof got);
    EXPECT_EQ(std::memcmp(got.header.magic, "QUOR", 4), 0);
    EXPECT_EQ(StreamPacketTypeOf(&got.header), StreamPacketType::Audio);
    EXPECT_EQ(got.header.length, 620u);
    EXPECT_EQ(got.header.version, 1u);
    EXPECT_EQ(AsUnitTime(got.header.timeInfo), head.time);
    EXPECT_EQ(got.header.sequence, kSequence);
    EXPECT_EQ(got.channel, 5u);
    EXPECT_EQ(got.frames, 64u);
    EXPECT_EQ(got.channelCount, 2u);
    EXPECT_EQ(got.format, 321u);
    std::vector<float> samples(128);
    std::memcpy(samples.data(), buffer.data() + offset + kAudioPacketHeadBytes, samples.size() * sizeof(float));
    EXPECT_EQ(samples, sent.samples);
  }

  const Bytes errorWire = unitcodec::EncodeError({head, kUnitErrorBoth});
  auto error = std::make_unique<ErrorPacket>();
  std::memcpy(error.get(), errorWire.data(), errorWire.size());
  // The arguments are the buffer, the bytes received and the room in the buffer. Here the buffer
  // is the record itself, so its size is the room.
  ASSERT_EQ(ReceivedPacketToHost(reinterpret_cast<unsigned char*>(error.get()), errorWire.size(), sizeof(ErrorPacket)),
            ReceivedPacket::Error);
  EXPECT_EQ(StreamPacketTypeOf(&error->header), StreamPacketType::Error);
  // An error datagram is 112 bytes in all, which leaves 104 after the length field.
  EXPECT_EQ(error->header.length, 104u);
  EXPECT_EQ(AsUnitTime(error->header.timeInfo), head.time);
  EXPECT_EQ(error->header.sequence, kSequence);
  EXPECT_EQ(error->code, kUnitErrorBoth);
}

// Each case breaks a datagram in one way and expects the matching outcome. Where several checks
// would fail, the expected value also fixes which one is reported, so changing the order of the
// checks can break a case.
TEST(StreamPacket, ReceivedDatagramsAreCheckedBeforeAnythingIsRead) {
  unitcodec::AudioDatagram audio;
  audio.frames = 64;
  audio.samples.assign(128, 0.5f);
  const Bytes good = unitcodec::EncodeAudio(audio);  // 628 bytes, length field 620
  const Bytes error = unitcodec::EncodeError({});

  // Takes its bytes by value, so `good` stays intact for the next case. `at()` throws if a patch
  // would fall outside the datagram.
  auto patched = [](Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) bytes.at(at++) = v;
    return bytes;
  };
  auto cut = [](const Bytes& bytes, std::size_t size) { return Slice(bytes, 0, size); };
  Bytes trailing = good;
  trailing.push_back(0);

  constexpr std::size_t kExact = 0;
  constexpr std::size_t kLarge = 65536;
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t capacity;  // kExact: the buffer holds just the received bytes
    ReceivedPacket expected;
  };
  // The numbers behind some cases: 65 frames need 116 + 520 = 636 bytes where 628 came. 0xFFFF
  // frames need 524396, more than was received and more than the buffer holds, and the buffer is
  // what gets reported. The 500-byte cut also disagrees with its length field, but the frames are
  // reported first. 0x026D is 621, one more than the right 620.
  const Case cases[] = {
      {"one byte", {'Q'}, kExact, ReceivedPacket::ShortHeader},
      {"header minus one", cut(good, 107), kExact, ReceivedPacket::ShortHeader},
      {"bad magic", patched(good, 0, {'q'}), kExact, ReceivedPacket::BadMagic},
      {"version 2", patched(good, 8, {0, 0, 0, 2}), kExact, ReceivedPacket::BadVersion},
      {"version 1 in the wrong byte order", patched(good, 8, {1, 0, 0, 0}), kExact, ReceivedPacket::BadVersion},
      {"unknown type", patched(good, 12, {'A', 'U', 'D', 'X'}), kExact, ReceivedPacket::UnknownType},
      {"audio head cut", cut(good, 115), kExact, ReceivedPacket::ShortAudio},
      {"channel count 1", patched(good, 112, {1}), kExact, ReceivedPacket::BadChannelCount},
      {"channel count 3", patched(good, 112, {3}), kExact, ReceivedPacket::BadChannelCount},
      {"frames claiming more than received", patched(good, 110, {0, 65}), kLarge, ReceivedPacket::FramesBeyondReceived},
      {"truncated audio", cut(good, 500), kLarge, ReceivedPacket::FramesBeyondReceived},
      {"frames claiming more than the buffer", patched(good, 110, {0xFF, 0xFF}), kExact,
       ReceivedPacket::FramesBeyondBuffer},
      {"length field too large", patched(good, 4, {0, 0, 2, 0x6D}), kExact, ReceivedPacket::LengthMismatch},
      {"trailing byte", trailing, kExact, ReceivedPacket::LengthMismatch},
      {"error of 111 bytes", cut(error, 111), kExact, ReceivedPacket::ShortError},
      {"received more than the buffer", good, 600, ReceivedPacket::BeyondBuffer},
      {"a unit's MIDI", unitcodec::EncodeMidi({{}, 0, {unitcodec::MidiEvent{}}}), kExact, ReceivedPacket::Ignored},
      {"a unit's request", unitcodec::EncodeAudioRequest({}), kExact, ReceivedPacket::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the bytes that fit are stored; the rest of the buffer is poisoned,
    // so that ASan reports any read or write past the received bytes.
    const std::size_t capacity = c.capacity == kExact ? c.bytes.size() : c.capacity;
    // Differs from the received size only in the 600-byte case, where 628 bytes are claimed and
    // 600 are there.
    const std::size_t stored = std::min(capacity, c.bytes.size());
    auto buffer = std::make_unique<unsigned char[]>(capacity);
    std::memcpy(buffer.get(), c.bytes.data(), stored);
    POISON(buffer.get() + stored, capacity - stored);

    // The check that leaves an audio reply's samples for later checks the same.
    for (auto check : {ReceivedPacketToHost, ReceivedPacketHeadToHost}) {
      // The claimed size is passed and not the stored one, as that is what the check has to
      // compare with the capacity.
      const ReceivedPacket outcome = check(buffer.get(), c.bytes.size(), capacity);
      EXPECT_EQ(outcome, c.expected) << ReceivedPacketText(outcome);
      // Unchanged bytes matter within this loop as well: the second check runs on the same buffer
      // and would otherwise start from altered input.
      EXPECT_EQ(Bytes(buffer.get(), buffer.get() + stored), cut(c.bytes, stored)) << "refused bytes were changed";
    }

    // The poison was set by hand, so it is lifted by hand before the buffer is freed at the end of
    // the pass. The checks above are EXPECTs, which carry on after a failure, so this line is
    // still reached.
    UNPOISON(buffer.get() + stored, capacity - stored);
  }
}
