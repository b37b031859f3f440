// The unit's codec is the reference the client library is checked against, so it
// is anchored here to bytes written out by hand from the wire layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/DatagramCodec.h"

using namespace unitcodec;

namespace {

// Gives each field a different non-zero value, so a field that only one side of the codec drops or
// swaps shows up as an inequality.
TimeInfo SampleTime() {
  TimeInfo t;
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

// Overwrites bytes in place from the given offset. at() throws past the end, so the buffer must
// already have its full size.
void Put(Bytes& bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t v : values) bytes.at(at++) = v;
}

}  // namespace

TEST(DatagramCodec, AudioRequestMatchesHandWrittenBytes) {
  AudioRequestDatagram request;
  request.head.time.tempo = 120.0;
  request.head.sequence = 0x01020304;
  request.frames = 256;
  request.halfLatency = 4;
  for (unsigned c : {0u, 3u, 17u}) request.AddChannel(c);

  // Starts from zeros, so fields the request leaves unset are expected as zero unless written
  // below.
  Bytes expected(120, 0);
  // The length field counts what follows its own end: 120 bytes in all minus the first 8 gives
  // 112. Integers are big-endian.
  Put(expected, 0, {'Q', 'U', 'O', 'R', 0, 0, 0, 112, 0, 0, 0, 1, 'A', 'R', 'E', 'Q'});
  // 120.0 is 1.875 times 2 to the 6th, so its exponent is 1023 + 6 = 0x405 and its big-endian
  // bytes begin 40 5E. Tempo is the fifth double after the 16-byte start: 16 + 4 * 8 = 48.
  Put(expected, 48, {0x40, 0x5E, 0, 0, 0, 0, 0, 0});
  // The sequence comes first, then 256 frames as 01 00. The channel mask begins at byte 112 with
  // the lowest bit first: channels 0 and 3 give 1 + 8 = 0x09, and channel 17 is bit 1 of the third
  // byte, 0x02.
  Put(expected, 104, {1, 2, 3, 4, 0x01, 0x00, 4, 4, 0x09, 0x00, 0x02});
  EXPECT_EQ(EncodeAudioRequest(request), expected);

  const auto decoded = DecodeAudioRequest(expected);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, request);
  EXPECT_EQ(decoded->Channels(), (std::vector<unsigned>{0, 3, 17}));
}

TEST(DatagramCodec, AudioAndMidiPlaceFieldsAtTheirOffsets) {
  AudioDatagram audio;
  audio.channel = 18;
  audio.frames = 64;
  // Two channels of 64 frames, stored one whole channel after the other, so index 64 starts the
  // second.
  audio.samples.assign(128, 0.0f);
  audio.samples[64] = 1.0f;  // the second channel's first sample
  const Bytes audioBytes = EncodeAudio(audio);
  // 116 bytes come before the samples, and 128 floats of 4 bytes add 512, which makes 628. The
  // length field leaves out the first 8 bytes and so holds 620.
  ASSERT_EQ(audioBytes.size(), 628u);
  EXPECT_EQ(GetU32(audioBytes, 4), 620u);
  EXPECT_EQ(std::vector<std::uint8_t>(audioBytes.begin() + 108, audioBytes.begin() + 116),
            (std::vector<std::uint8_t>{0, 18, 0, 64, 2, 0, 0x01, 0x41}));
  // The second channel starts at 116 + 64 * 4 = 372, and 1.0f is 3F 80 00 00 in big-endian order.
  EXPECT_EQ(std::vector<std::uint8_t>(audioBytes.begin() + 372, audioBytes.begin() + 376),
            (std::vector<std::uint8_t>{0x3F, 0x80, 0, 0}));

  MidiDatagram midi;
  MidiEvent event;
  event.deltaFrames = 0x0A0B0C0D;
  event.midiData = {0x90, 60, 100, 255};
  midi.events.push_back(event);
  const Bytes midiBytes = EncodeMidi(midi);
  // 112 bytes come before the events and one event takes 32, which makes 144.
  ASSERT_EQ(midiBytes.size(), 144u);
  EXPECT_EQ(GetU32(midiBytes, 4), 136u);
  EXPECT_EQ(GetU16(midiBytes, 110), 1u);
  // The event opens with two words, 1 and its size of 32, then the delta frames at byte 120. The
  // MIDI bytes sit 24 bytes into the event.
  EXPECT_EQ(std::vector<std::uint8_t>(midiBytes.begin() + 112, midiBytes.begin() + 144),
            (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 32, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0,  0x90, 60,   100,  255,  0, 0, 0, 0}));
}

TEST(DatagramCodec, EveryKindSurvivesARoundTrip) {
  Head head;
  head.time = SampleTime();
  // The top bit is set, so treating the sequence as signed or narrowing it would be noticed.
  head.sequence = 0xFFFFFFF0u;

  MidiDatagram midi{head, 0, {}};
  // 256 is the largest count accepted; the refusal test below tries 257. Negative note lengths
  // cover the sign, and i * 7 is cut to a byte, so i = 37 gives 259 and stores 3.
  for (int i = 0; i < 256; ++i) {
    MidiEvent e;
    e.deltaFrames = i;
    e.noteLength = -i;
    e.midiData = {0x80, static_cast<std::uint8_t>(i), 64, static_cast<std::uint8_t>(i * 7)};
    e.detune = static_cast<std::uint8_t>(i);
    midi.events.push_back(e);
  }
  // 3 frames of 2 channels need exactly these 6 samples. Equality is exact, so the floats must
  // travel without rounding.
  AudioDatagram audio{head, 17, 3, 2, 0, 321, {0.5f, -0.25f, 1e-30f, -3.0f, 7.75f, 0.0f}};
  // Each mask byte has a different single bit, so a change in byte order or bit order cannot go
  // unnoticed.
  AudioRequestDatagram request{head, 512, 8, 4, {1, 2, 4, 8, 16, 32, 64, 128}};
  ErrorDatagram error{head, -2};

  EXPECT_EQ(DecodeMidi(EncodeMidi(midi)), midi);
  EXPECT_EQ(DecodeAudio(EncodeAudio(audio)), audio);
  EXPECT_EQ(DecodeAudioRequest(EncodeAudioRequest(request)), request);
  EXPECT_EQ(DecodeError(EncodeError(error)), error);

  EXPECT_EQ(PeekKind(EncodeMidi(midi)), DatagramKind::Midi);
  EXPECT_EQ(PeekKind(EncodeAudio(audio)), DatagramKind::Audio);
  EXPECT_EQ(PeekKind(EncodeAudioRequest(request)), DatagramKind::AudioRequest);
  EXPECT_EQ(PeekKind(EncodeError(error)), DatagramKind::Error);
}

TEST(DatagramCodec, RefusesDatagramsWhoseSizesDoNotAddUp) {
  AudioDatagram audio;
  audio.frames = 4;
  audio.samples.assign(8, 0.5f);
  // The good audio is 116 + 8 * 4 = 148 bytes with a length field of 140; the cases below break it
  // one way at a time.
  const Bytes goodAudio = EncodeAudio(audio);
  MidiDatagram midi;
  midi.events.resize(2);
  const Bytes goodMidi = EncodeMidi(midi);

  // kind chooses the decoder to run and need not match the bytes: the "other type" case hands
  // valid audio to the error decoder.
  struct Case {
    const char* name;
    Bytes bytes;
    DatagramKind kind;
  };
  // Works on its own copy, so the good datagrams stay intact for later cases.
  auto patched = [](Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
    Put(bytes, at, values);
    return bytes;
  };
  auto cut = [](const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); };
  // Claims 5 frames per channel while still holding samples for 4, so the length field agrees with
  // the size and only the frame count is wrong.
  AudioDatagram overClaim = audio;
  overClaim.frames = 5;

  // Where a cut is paired with a patched length, the length is set to the new size minus 8, such
  // as 115 - 8 = 107. That gets the datagram past the length check, so the refusal has to come
  // from the missing fields themselves.
  const Case cases[] = {
      {"empty", {}, DatagramKind::Audio},
      {"one byte", {'Q'}, DatagramKind::Audio},
      {"header minus one", cut(goodAudio, 107), DatagramKind::Audio},
      {"bad magic", patched(goodAudio, 3, {'X'}), DatagramKind::Audio},
      {"version 2", patched(goodAudio, 8, {0, 0, 0, 2}), DatagramKind::Audio},
      {"other type", goodAudio, DatagramKind::Error},
      {"length field too large", patched(goodAudio, 4, {0, 0, 0, 181}), DatagramKind::Audio},
      {"truncated audio", cut(goodAudio, 140), DatagramKind::Audio},
      {"audio head cut", patched(cut(goodAudio, 115), 4, {0, 0, 0, 107}), DatagramKind::Audio},
      {"channel count 1", patched(goodAudio, 112, {1}), DatagramKind::Audio},
      {"frames beyond the bytes", EncodeAudio(overClaim), DatagramKind::Audio},
      {"MIDI count 0", patched(goodMidi, 110, {0, 0}), DatagramKind::Midi},
      {"MIDI count 257", patched(goodMidi, 110, {1, 1}), DatagramKind::Midi},
      {"MIDI count beyond the bytes", patched(goodMidi, 110, {0, 3}), DatagramKind::Midi},
      {"request of 119 bytes", patched(cut(EncodeAudioRequest({}), 119), 4, {0, 0, 0, 111}),
       DatagramKind::AudioRequest},
      {"error of 111 bytes", patched(cut(EncodeError({}), 111), 4, {0, 0, 0, 103}), DatagramKind::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    // Starts as true so that a decoder that throws before assigning also fails the check below.
    bool decoded = true;
    EXPECT_NO_THROW({
      switch (c.kind) {
        case DatagramKind::Midi:
          decoded = DecodeMidi(c.bytes, &why).has_value();
          break;
        case DatagramKind::Audio:
          decoded = DecodeAudio(c.bytes, &why).has_value();
          break;
        case DatagramKind::AudioRequest:
          decoded = DecodeAudioRequest(c.bytes, &why).has_value();
          break;
        case DatagramKind::Error:
          decoded = DecodeError(c.bytes, &why).has_value();
          break;
      }
    });
    EXPECT_FALSE(decoded);
    // A refusal must give a reason as well, not just an empty result.
    EXPECT_FALSE(why.empty());
  }
}
