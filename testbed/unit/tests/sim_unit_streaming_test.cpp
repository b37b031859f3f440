// The simulated unit's streaming service, driven with a plain UDP socket and the
// unit's own codec.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "codec/DatagramCodec.h"
#include "sim/SimUnit.h"
#include "support/StreamPeer.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;
using namespace simunit::testing;
using unitcodec::AudioDatagram;

namespace {

// Bound for waits that should succeed. Waits meant to run out use 100 ms or less, since those cost
// their full time.
constexpr auto kDeadline = 5s;

class StreamingTest : public ::testing::Test {
 protected:
  std::unique_ptr<SimUnit> StartUnit(StreamingConfig streaming = {}) {
    UnitConfig config;
    config.address = AllocateUnitAddress();
    config.streaming = std::move(streaming);
    auto unit = std::make_unique<SimUnit>(std::move(config));
    std::string why;
    EXPECT_TRUE(unit->Start(&why)) << why;
    return unit;
  }

  // Sends the request and returns everything the unit sent back for it.
  std::vector<PeerDatagram> Ask(SimUnit& unit, const unitcodec::AudioRequestDatagram& request) {
    peer_.Send(unit.Address(), unitcodec::EncodeAudioRequest(request));
    // The drain comes only after the request counts as answered, so a missing reply is a real
    // absence and not a late one. Drain takes whatever is queued, including replies to earlier
    // requests that were not collected.
    EXPECT_TRUE(unit.WaitAnswered(request.head.sequence, kDeadline));
    return peer_.Drain();
  }

  StreamPeer peer_;
};

std::vector<AudioDatagram> AudioOf(const std::vector<PeerDatagram>& datagrams) {
  std::vector<AudioDatagram> audio;
  for (const PeerDatagram& datagram : datagrams)
    if (auto decoded = unitcodec::DecodeAudio(datagram.bytes)) audio.push_back(std::move(*decoded));
  return audio;
}

// Every sample of the block equals `value`.
void ExpectLevel(const AudioDatagram& audio, float value) {
  // In a void helper ASSERT leaves only the helper: one bad block reports one failure, not one per
  // sample, and the test goes on.
  for (float sample : audio.samples) ASSERT_FLOAT_EQ(sample, value) << "channel " << audio.channel;
}

// The fourth byte routes the note to a unit channel; the low half of status does not. deltaFrames
// is the frame within the block at which the event takes effect.
unitcodec::MidiEvent Note(std::uint8_t status, std::uint8_t note, std::uint8_t velocity, std::uint8_t routing,
                          std::int32_t deltaFrames = 0) {
  unitcodec::MidiEvent event;
  event.midiData = {status, note, velocity, routing};
  event.deltaFrames = deltaFrames;
  return event;
}

// Every sample of the block's two sides, as levels over frame ranges [from, to).
void ExpectLevels(const AudioDatagram& audio, const std::vector<std::tuple<int, int, float>>& ranges) {
  // The end of a range is exclusive, and frames that no range covers are not checked, so callers
  // list ranges that span the whole block.
  for (const auto& [from, to, value] : ranges)
    for (int frame = from; frame < to; ++frame)
      for (int side = 0; side < 2; ++side)
        ASSERT_FLOAT_EQ(audio.Sample(side, static_cast<std::size_t>(frame)), value)
            << "channel " << audio.channel << " frame " << frame << " side " << side;
}

unitcodec::MidiDatagram Midi(std::uint32_t sequence, std::vector<unitcodec::MidiEvent> events) {
  unitcodec::MidiDatagram midi;
  midi.head.time = SampleTime();
  midi.head.sequence = sequence;
  midi.events = std::move(events);
  return midi;
}

}  // namespace

TEST_F(StreamingTest, AnswersEveryRequestedChannelWithItsProcessedInput) {
  auto unit = StartUnit();
  const AudioDatagram in0 = MakeInput(5, 0, 64, 1.0f);
  const AudioDatagram in3 = MakeInput(5, 3, 64, 100.0f);
  peer_.Send(unit->Address(), unitcodec::EncodeAudio(in0));
  peer_.Send(unit->Address(), unitcodec::EncodeAudio(in3));

  const auto replies = Ask(*unit, MakeRequest(5, 64, {0, 3, 17}));
  ASSERT_EQ(replies.size(), 3u);
  for (const PeerDatagram& reply : replies) EXPECT_EQ(reply.sourceAddress, unit->Address());
  const auto audio = AudioOf(replies);
  ASSERT_EQ(audio.size(), 3u);
  const unsigned channels[] = {0, 3, 17};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(audio[i].channel, channels[i]);
    EXPECT_EQ(audio[i].frames, 64);
    EXPECT_EQ(audio[i].channelCount, 2);
    EXPECT_EQ(audio[i].format, 321);
    EXPECT_EQ(audio[i].head.sequence, 5u);
    EXPECT_EQ(audio[i].head.time, SampleTime());
  }
  // samples holds both sides, so one loop checks that the unit's default processing negates left
  // and right alike.
  for (std::size_t s = 0; s < in0.samples.size(); ++s) {
    ASSERT_FLOAT_EQ(audio[0].samples[s], -in0.samples[s]);
    ASSERT_FLOAT_EQ(audio[1].samples[s], -in3.samples[s]);
  }
  ExpectLevel(audio[2], 0.0f);  // no input for channel 17: silence
}

TEST_F(StreamingTest, DelayedUnitAnswersWithTheEarlierBlock) {
  auto unit = StartUnit({.delayBlocks = 2});
  const AudioDatagram in = MakeInput(8, 1, 32, 10.0f);
  peer_.Send(unit->Address(), unitcodec::EncodeAudio(in));

  auto audio = AudioOf(Ask(*unit, MakeRequest(10, 32, {1})));
  ASSERT_EQ(audio.size(), 1u);
  // The reply carries the number of the block it was made from, 10 - 2 = 8, not that of the
  // request. Frame 3 of the input is 10 + 3 = 13 on side 0 and half that, 6.5, on side 1, and both
  // come back negated.
  EXPECT_EQ(audio[0].head.sequence, 8u);
  EXPECT_FLOAT_EQ(audio[0].Sample(0, 3), -13.0f);
  EXPECT_FLOAT_EQ(audio[0].Sample(1, 3), -6.5f);

  audio = AudioOf(Ask(*unit, MakeRequest(11, 32, {1})));  // nothing came for block 9
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].head.sequence, 9u);
  ExpectLevel(audio[0], 0.0f);
}

TEST_F(StreamingTest, UnitThatTakesItsTimeAnswersEachRequestThatLongAfterInOrder) {
  constexpr auto kAfter = std::chrono::milliseconds(40);
  auto unit = StartUnit({.answerAfter = kAfter});
  // Read before the first send, so the measured time can only exceed the unit's own wait; a slow
  // machine cannot make the lower bound fail.
  const auto sent = std::chrono::steady_clock::now();
  // All three go out without waiting for answers, so their 40 ms waits overlap and the order of
  // the replies is put to the test.
  for (std::uint32_t sequence = 20; sequence < 23; ++sequence)
    peer_.Send(unit->Address(), unitcodec::EncodeAudioRequest(MakeRequest(sequence, 32, {1})));
  ASSERT_TRUE(unit->WaitAnswered(22, kDeadline));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, kAfter);
  const auto audio = AudioOf(peer_.Drain());
  ASSERT_EQ(audio.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(audio[i].head.sequence, 20 + i);

  // Back to answering at once: the answer comes within the wait, whatever the machine.
  unit->Streaming().SetAnswerAfter(std::chrono::microseconds(0));
  EXPECT_EQ(AudioOf(Ask(*unit, MakeRequest(23, 32, {1}))).size(), 1u);
}

TEST_F(StreamingTest, GainAndProcessorShapeTheBlock) {
  auto unit = StartUnit();
  peer_.Send(unit->Address(), unitcodec::EncodeAudio(MakeInput(1, 2, 16, 4.0f)));
  unit->Streaming().SetGain(0.5f);
  auto audio = AudioOf(Ask(*unit, MakeRequest(1, 16, {2})));
  ASSERT_EQ(audio.size(), 1u);
  // Gain 0.5 takes the place of the negation: 4 * 0.5 = 2 on side 0, and on side 1 at frame 15, (4
  // + 15) / 2 * 0.5 = 4.75.
  EXPECT_FLOAT_EQ(audio[0].Sample(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(audio[0].Sample(1, 15), 4.75f);

  // A processor replaces the gain stage: the sequence 1 and the frame count 16 come back unscaled
  // although the gain is still 0.5. The block is asked for a second time, and a null input.audio
  // would show as -1, so 16 also proves that the unit kept the input.
  unit->Streaming().SetProcessor([](const BlockInput& input, std::span<float> left, std::span<float> right) {
    left[0] = static_cast<float>(input.sequence);
    right[0] = input.audio ? static_cast<float>(input.audio->frames) : -1.0f;
  });
  audio = AudioOf(Ask(*unit, MakeRequest(1, 16, {2})));
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_FLOAT_EQ(audio[0].Sample(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(audio[0].Sample(1, 0), 16.0f);
}

// A sounding note adds its number over 128 to both sides: 64 gives 0.5, 32 gives 0.25, 16 gives
// 0.125. Velocity does not scale it, and notes on one channel sum. Channel 18 is the master.
TEST_F(StreamingTest, NotesSoundOnTheirRoutedChannelUntilReleased) {
  auto unit = StartUnit();
  // Note 64 on channel 5 (routing byte 5), note 32 to the entire unit (255, played on the master).
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(3, {Note(0x90, 64, 100, 5), Note(0x91, 32, 90, 255)})));
  auto audio = AudioOf(Ask(*unit, MakeRequest(3, 32, {0, 5, 18})));
  ASSERT_EQ(audio.size(), 3u);
  ExpectLevel(audio[0], 0.0f);
  ExpectLevel(audio[1], 0.5f);
  ExpectLevel(audio[2], 0.25f);

  // A master note with target 1 (routing 63) joins; note 64 ends by a note-on with velocity 0.
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(4, {Note(0x90, 64, 0, 5), Note(0x90, 16, 80, 63)})));
  audio = AudioOf(Ask(*unit, MakeRequest(4, 32, {5, 18})));
  ASSERT_EQ(audio.size(), 2u);
  ExpectLevel(audio[0], 0.0f);
  ExpectLevel(audio[1], 0.375f);
}

TEST_F(StreamingTest, NotesStartAndStopAtTheFramesTheirEventsName) {
  auto unit = StartUnit();
  // Out of order within the block: the unit plays them by frame.
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(3, {Note(0x80, 64, 0, 5, 20), Note(0x90, 64, 100, 5, 10),
                                                             Note(0x90, 32, 100, 5, 20), Note(0x90, 16, 100, 5, -4)})));
  auto audio = AudioOf(Ask(*unit, MakeRequest(3, 32, {5})));
  ASSERT_EQ(audio.size(), 1u);
  // Frame -4 lies before the block and counts as frame 0, so note 16 (0.125) sounds throughout.
  // Note 64 adds 0.5 from 10 to 20, giving 0.625; at 20 it ends and note 32 adds 0.25, giving
  // 0.375.
  ExpectLevels(audio[0], {{0, 10, 0.125f}, {10, 20, 0.625f}, {20, 32, 0.375f}});

  // MIDI for a block already played sounds from the start of the next; a repeated
  // request for a block hears it as before.
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(3, {Note(0x80, 16, 0, 5, 5)})));
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(4, {Note(0x80, 32, 0, 5, 8)})));
  audio = AudioOf(Ask(*unit, MakeRequest(4, 32, {5})));
  ASSERT_EQ(audio.size(), 1u);
  // The late release of note 16 lands on frame 0 of block 4 and its own frame 5 is ignored,
  // leaving note 32's 0.25 until frame 8.
  ExpectLevels(audio[0], {{0, 8, 0.25f}, {8, 32, 0.0f}});
  // Playing block 4 again must start from the notes as they stood before it; starting from those
  // left at its end would give silence from frame 0.
  audio = AudioOf(Ask(*unit, MakeRequest(4, 32, {5})));
  ASSERT_EQ(audio.size(), 1u);
  ExpectLevels(audio[0], {{0, 8, 0.25f}, {8, 32, 0.0f}});
}

// What the counting voice gives a note `age` frames after its note-on.
float CountingVoice(unsigned note, long age) {
  return static_cast<float>(note) / 128.0f + static_cast<float>(age % 4093 + 1) / 1048576.0f;
}

TEST_F(StreamingTest, CountingNotesTellEveryFrameSinceTheirNoteOnApart) {
  StreamingConfig streaming;
  streaming.noteVoice = NoteVoice::Counting;
  auto unit = StartUnit(streaming);
  // Note 64 from frame 10 of block 0xFFFFFFFE to frame 20 of block 1, across the sequence
  // wrap; note 32 from frame 0 of block 0xFFFFFFFF; note 16 sent for block 0 only after it
  // was played, so it starts at block 1's first frame; all on channel 5 of blocks of 32.
  constexpr std::size_t kFrames = 32;
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(0xFFFFFFFEu, {Note(0x90, 64, 100, 5, 10)})));
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(0xFFFFFFFFu, {Note(0x90, 32, 100, 5, 0)})));
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(1, {Note(0x80, 64, 0, 5, 20)})));
  struct Sounding {
    unsigned note;
    long from, to;  // frames counted from block 0xFFFFFFFE's first
  };
  // Counting from block 0xFFFFFFFE, block 1 is the fourth and starts at frame 96, so note 64 ends
  // at 96 + 20 = 116. The end of 320 for the other two lies past the last block asked for, which
  // ends at 160: they are not released in this test.
  const std::vector<Sounding> notes{
      {64, 10, 3 * kFrames + 20}, {32, kFrames, 10 * kFrames}, {16, 3 * kFrames, 10 * kFrames}};
  // Block 1 appears twice: asked for again, it must give the same ages, so a repeat may not
  // advance the notes.
  const std::uint32_t blocks[] = {0xFFFFFFFEu, 0xFFFFFFFFu, 0u, 1u, 1u, 2u};
  for (std::uint32_t sequence : blocks) {
    const auto audio = AudioOf(Ask(*unit, MakeRequest(sequence, kFrames, {5, 6})));
    if (sequence == 0u) peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(0, {Note(0x90, 16, 100, 5, 4)})));
    ASSERT_EQ(audio.size(), 2u) << "block " << sequence;
    // Unsigned subtraction carries over the wrap: 1 - 0xFFFFFFFE is 3, so block 1 starts at 3 * 32
    // = 96.
    const long first = static_cast<long>(static_cast<std::uint32_t>(sequence - 0xFFFFFFFEu)) * kFrames;
    for (std::size_t frame = 0; frame < kFrames; ++frame) {
      const long at = first + static_cast<long>(frame);
      float want = 0.0f;
      for (const Sounding& note : notes)
        if (at >= note.from && at < note.to) want += CountingVoice(note.note, at - note.from);
      for (int side = 0; side < 2; ++side) {
        // Exact comparison works because each term is a multiple of 1/1048576 and the sum stays
        // below 1, which a float holds without rounding.
        ASSERT_EQ(audio[0].Sample(side, frame), want) << "block " << sequence << " frame " << frame << " side " << side;
        ASSERT_EQ(audio[1].Sample(side, frame), 0.0f) << "channel 6, block " << sequence << " frame " << frame;
      }
    }
  }
}

TEST_F(StreamingTest, EchoNotesDelayAndWaitsCarryOnAcrossTheSequenceWrap) {
  auto unit = StartUnit();
  // Note 64 sounds on channel 2 from the last block before the wrap to frame 8 of block 1.
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(0xFFFFFFFFu, {Note(0x90, 64, 100, 2)})));
  peer_.Send(unit->Address(), unitcodec::EncodeMidi(Midi(1, {Note(0x80, 64, 0, 2, 8)})));
  const struct {
    std::uint32_t sequence;
    float level, levelFromFrame8;
  } blocks[] = {{0xFFFFFFFEu, 0.0f, 0.0f}, {0xFFFFFFFFu, 0.5f, 0.5f}, {0u, 0.5f, 0.5f}, {1u, 0.5f, 0.0f}};
  for (const auto& block : blocks) {
    // Each block gets its own base, 700, 800, 100 and 200 in turn, so an answer made from a
    // neighbour's input would not pass.
    const float base = 100.0f * static_cast<float>(block.sequence % 8 + 1);
    peer_.Send(unit->Address(), unitcodec::EncodeAudio(MakeInput(block.sequence, 2, 16, base)));
    const auto audio = AudioOf(Ask(*unit, MakeRequest(block.sequence, 16, {2})));
    ASSERT_EQ(audio.size(), 1u) << "block " << block.sequence;
    EXPECT_EQ(audio[0].head.sequence, block.sequence);
    for (std::size_t frame = 0; frame < 16; ++frame) {
      const float level = frame < 8 ? block.level : block.levelFromFrame8;
      const float left = base + static_cast<float>(frame);
      // The note's level is added to the negated input: at frame 0 of block 0 that is 0.5 - 100 =
      // -99.5.
      ASSERT_FLOAT_EQ(audio[0].Sample(0, frame), level - left) << "block " << block.sequence << " frame " << frame;
      ASSERT_FLOAT_EQ(audio[0].Sample(1, frame), level - left / 2) << "block " << block.sequence << " frame " << frame;
    }
  }
  EXPECT_TRUE(unit->WaitAnsweredThrough(0xFFFFFFFFu, 0ms)) << "block 1 comes after the wrap";
  EXPECT_FALSE(unit->WaitAnsweredThrough(2, 0ms));

  // A delayed unit answers block 1 with the input of the block before the wrap.
  unit->Streaming().SetDelay(2);
  const auto delayed = AudioOf(Ask(*unit, MakeRequest(1, 16, {2})));
  ASSERT_EQ(delayed.size(), 1u);
  EXPECT_EQ(delayed[0].head.sequence, 0xFFFFFFFFu);
  // 0xFFFFFFFF % 8 + 1 is 8, so the old block's input starts at 800 and, with note 64 sounding,
  // gives 0.5 - 800 = -799.5.
  EXPECT_FLOAT_EQ(delayed[0].Sample(0, 0), 0.5f - 100.0f * (0xFFFFFFFFu % 8 + 1));
}

TEST_F(StreamingTest, RecorderDecodesWhatArrivedAndKeepsWhatDidNot) {
  auto unit = StartUnit();
  peer_.Send(unit->Address(),
             unitcodec::EncodeMidi(Midi(7, {Note(0x90, 60, 100, 255), Note(0x90, 61, 100, 5), Note(0x80, 62, 0, 63)})));
  peer_.Send(unit->Address(), unitcodec::Bytes{0x51});
  // A valid request with one byte spoilt, so the magic is the one thing wrong with it and the
  // recorded problem has to name it.
  unitcodec::Bytes badMagic = unitcodec::EncodeAudioRequest(MakeRequest(7, 64, {0}));
  badMagic[0] = 'X';
  peer_.Send(unit->Address(), badMagic);
  // Its replies do not matter here; waiting for this last datagram means the three sent before it
  // have been recorded as well.
  Ask(*unit, MakeRequest(7, 64, {0}));

  const auto received = unit->Streaming().Recording().Received();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0].kind, unitcodec::DatagramKind::Midi);
  EXPECT_EQ(received[0].RoutingBytes(), (std::vector<std::uint8_t>{255, 5, 63}));
  EXPECT_EQ(received[0].Head()->sequence, 7u);
  EXPECT_EQ(received[0].Head()->time, SampleTime());
  EXPECT_EQ(received[0].sourceAddress, "127.0.0.1");
  EXPECT_EQ(received[0].sourcePort, peer_.Port());
  EXPECT_FALSE(received[1].kind);
  EXPECT_EQ(received[1].bytes.size(), 1u);
  EXPECT_FALSE(received[2].kind);
  EXPECT_NE(received[2].problem.find("magic"), std::string::npos) << received[2].problem;
  ASSERT_TRUE(received[3].request);
  EXPECT_EQ(received[3].request->halfLatency, 4);
  EXPECT_EQ(received[3].request->frames, 64);
  EXPECT_EQ(received[3].request->Channels(), (std::vector<unsigned>{0}));

  const UnitCounters counters = unit->Streaming().Recording().Counters();
  EXPECT_EQ(counters.received, 4u);
  EXPECT_EQ(counters.midi, 1u);
  EXPECT_EQ(counters.requests, 1u);
  EXPECT_EQ(counters.undecodable, 2u);
  EXPECT_EQ(counters.answered, 1u);
  EXPECT_EQ(counters.audioSent, 1u);
}

// The codes add up: 1 for the block size, 2 for the rate, 3 for both. An expected value of 0 turns
// that check off.
struct MismatchCase {
  std::string name;
  std::uint16_t expectedBlockSize;
  double expectedSampleRate;
  int code;  // 0: no ERRR
};

void PrintTo(const MismatchCase& c, std::ostream* out) { *out << c.name; }

class MismatchTest : public StreamingTest, public ::testing::WithParamInterface<MismatchCase> {};

// A unit at another block size or rate answers with the error alone, once per request.
TEST_P(MismatchTest, ErrorTakesThePlaceOfTheRepliesOncePerRequest) {
  const MismatchCase c = GetParam();
  auto unit = StartUnit({.expectedBlockSize = c.expectedBlockSize, .expectedSampleRate = c.expectedSampleRate});
  // Two channels are asked for so that one error per request can be told from one per channel.
  const auto replies = Ask(*unit, MakeRequest(9, 256, {0, 1}, 48000.0));
  ASSERT_EQ(replies.size(), c.code ? 1u : 2u);
  EXPECT_EQ(AudioOf(replies).size(), c.code ? 0u : 2u);
  // The matching cases end here, as their first reply is audio and would not decode as an error.
  if (!c.code) return;
  const auto error = unitcodec::DecodeError(replies[0].bytes);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, c.code);
  EXPECT_EQ(error->head.sequence, 9u);
  EXPECT_EQ(replies[0].sourceAddress, unit->Address());
}

INSTANTIATE_TEST_SUITE_P(Formats, MismatchTest,
                         ::testing::Values(MismatchCase{"Unchecked", 0, 0, 0}, MismatchCase{"Same", 256, 48000.0, 0},
                                           MismatchCase{"BlockSize", 128, 0, 1}, MismatchCase{"Rate", 0, 44100.0, 2},
                                           MismatchCase{"Both", 128, 44100.0, 3}),
                         [](const ::testing::TestParamInfo<MismatchCase>& info) { return info.param.name; });

struct WaitCase {
  const char* name;
  bool busyPoll;
  int core;
};

class WaitModeTest : public StreamingTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitModeTest, AnswersEachRequestAndStops) {
  StreamingConfig config;
  config.busyPoll = GetParam().busyPoll;
  config.busyPollCore = GetParam().core;
  auto unit = StartUnit(std::move(config));
  for (std::uint32_t sequence = 1; sequence <= 3; ++sequence) {
    peer_.Send(unit->Address(), unitcodec::EncodeAudio(MakeInput(sequence, 2, 16, 1.0f * sequence)));
    const auto audio = AudioOf(Ask(*unit, MakeRequest(sequence, 16, {2})));
    ASSERT_EQ(audio.size(), 1u) << "block " << sequence;
    EXPECT_FLOAT_EQ(audio[0].Sample(0, 0), -1.0f * sequence);
  }
  // Stop has to end the unit whether it sleeps or spins while waiting for datagrams.
  unit->Stop();
  EXPECT_FALSE(unit->Running());
}

INSTANTIATE_TEST_SUITE_P(Modes, WaitModeTest,
                         ::testing::Values(WaitCase{"Sleeping", false, -1}, WaitCase{"BusyPolling", true, -1},
                                           WaitCase{"BusyPollingOnCore0", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingTest, LockStepWaitsEndAtTheirDeadline) {
  auto unit = StartUnit();
  // Nothing has been sent, so both waits must give up at their deadline and return false instead
  // of blocking.
  EXPECT_FALSE(unit->WaitForRequest(1, 50ms));
  EXPECT_FALSE(unit->WaitAnswered(1, 50ms));

  Ask(*unit, MakeRequest(1, 64, {}));  // an empty mask is answered with nothing
  EXPECT_TRUE(unit->WaitForRequest(1, 0ms));
  EXPECT_TRUE(unit->WaitAnswered(1, 0ms));
  // This wait asks whether the unit has answered a block at or past the given one, so 0 holds
  // though it was not requested.
  EXPECT_TRUE(unit->WaitAnsweredThrough(0, 0ms));
  EXPECT_FALSE(unit->WaitAnswered(2, 50ms));
  EXPECT_FALSE(unit->WaitAnsweredThrough(2, 50ms));
}

TEST_F(StreamingTest, StalledUnitTakesInputAnswersAfterReleaseAndStops) {
  auto unit = StartUnit();
  unit->Streaming().Stall();
  peer_.Send(unit->Address(), unitcodec::EncodeAudio(MakeInput(2, 0, 8, 1.0f)));
  peer_.Send(unit->Address(), unitcodec::EncodeAudioRequest(MakeRequest(1, 8, {0})));
  ASSERT_TRUE(unit->WaitForRequest(1, kDeadline));
  EXPECT_FALSE(unit->WaitAnswered(1, 100ms));
  EXPECT_TRUE(peer_.Drain(50ms).empty());

  unit->Streaming().Release();
  // One reply, for block 2, made from the input taken in during the stall; request 1 gets no late
  // answer.
  const auto audio = AudioOf(Ask(*unit, MakeRequest(2, 8, {0})));
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_FLOAT_EQ(audio[0].Sample(0, 0), -1.0f);

  // Stalling again makes Stop run on a stalled unit, which must not hang. The one unanswered
  // request counted below is still block 1's.
  unit->Streaming().Stall();
  unit->Stop();
  EXPECT_FALSE(unit->Running());
  EXPECT_EQ(unit->Streaming().Recording().Counters().unanswered, 1u);
}

TEST_F(StreamingTest, TwoUnitsAnswerFromTheirOwnAddresses) {
  auto first = StartUnit();
  auto second = StartUnit();
  ASSERT_NE(first->Address(), second->Address());
  // Only the second unit is delayed, so the sequence numbers 4 and 3 below show that the units do
  // not share this setting.
  second->Streaming().SetDelay(1);

  const auto fromFirst = Ask(*first, MakeRequest(4, 16, {0}));
  const auto fromSecond = Ask(*second, MakeRequest(4, 16, {0}));
  ASSERT_EQ(fromFirst.size(), 1u);
  ASSERT_EQ(fromSecond.size(), 1u);
  EXPECT_EQ(fromFirst[0].sourceAddress, first->Address());
  EXPECT_EQ(fromSecond[0].sourceAddress, second->Address());
  EXPECT_EQ(AudioOf(fromFirst).at(0).head.sequence, 4u);
  EXPECT_EQ(AudioOf(fromSecond).at(0).head.sequence, 3u);
}

TEST_F(StreamingTest, SecondUnitOnATakenAddressFailsToStart) {
  auto unit = StartUnit();
  // The first unit is still running and holds the address, so the twin cannot take it, and the
  // message has to name that address.
  SimUnit twin(UnitConfig{.address = unit->Address()});
  std::string why;
  EXPECT_FALSE(twin.Start(&why));
  EXPECT_NE(why.find(unit->Address()), std::string::npos) << why;

  SimUnit nowhere(UnitConfig{.address = "unit-one"});
  EXPECT_FALSE(nowhere.Start(&why));
  EXPECT_NE(why.find("unit-one"), std::string::npos) << why;
}
