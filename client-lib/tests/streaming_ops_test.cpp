// The four streaming operations against a plain UDP socket standing in for a unit,
// with the unit's own codec reading and writing the wire bytes. Each test uses its
// own unit address 127.77.2.<n>.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "support/FakeInstance.h"
#include "support/FakeUnit.h"
#include "test_support.h"
#include "testing/ReplyWaits.h"
#include "testing/UnitTime.h"

namespace {

using simunit::AsUnitTime;
using unitcodec::Bytes;

constexpr std::uint32_t TestAddress(int n) {
  return (127u << 24) | (77u << 16) | (2u << 8) | static_cast<std::uint32_t>(n);
}

VstTimeInfo OpsSampleTime() {
  VstTimeInfo t{};
  t.samplePos = 4096.0;
  t.sampleRate = 48000.0;
  t.nanoSeconds = 2.5e9;
  t.ppqPos = 7.5;
  t.tempo = 120.0;
  t.timeSigNumerator = 3;
  t.timeSigDenominator = 4;
  t.flags = 0x2602;
  return t;
}

unitcodec::AudioDatagram Audio(std::uint32_t sequence, std::uint16_t channel, std::uint16_t frames, float value) {
  unitcodec::AudioDatagram datagram;
  datagram.head.sequence = sequence;
  datagram.channel = channel;
  datagram.frames = frames;
  datagram.samples.resize(2u * frames);
  // Steps of 2^-10 tell the samples apart exactly and keep them within what a reply may carry.
  for (std::size_t i = 0; i < datagram.samples.size(); ++i)
    datagram.samples[i] = value + static_cast<float>(i) / 1024.0f;
  return datagram;
}

Bytes AudioBytes(std::uint32_t sequence, std::uint16_t channel, std::uint16_t frames, float value) {
  return unitcodec::EncodeAudio(Audio(sequence, channel, frames, value));
}

Bytes ErrorBytes(std::int32_t code) {
  unitcodec::ErrorDatagram datagram;
  datagram.code = code;
  return unitcodec::EncodeError(datagram);
}

// The shared block counter while a test runs.
constexpr std::uint32_t kCounter = 1000;

// One client, one unit and an instance on it whose block counter keeps up with the
// shared one, so that a request goes out whenever a test needs the unit to learn
// the client's port or a marker behind other datagrams.
class StreamingOps : public testing::Test {
 protected:
  void StartUnit(int n) {
    unit_ = std::make_unique<FakeUnit>(TestAddress(n));
    client_.SetBufferCount(kCounter);
  }

  FakeInstance& AddInstance(std::uint32_t address, int channel, int frames = 64) {
    instances_.push_back(std::make_unique<FakeInstance>(address, channel, frames));
    instances_.back()->bufferCount = kCounter;
    client_.AddInstance(instances_.back().get());
    return *instances_.back();
  }

  // Sends a request and returns every datagram the unit got up to and including it.
  std::vector<Bytes> SentUpToRequest(FakeUnit& unit) {
    ReopenBlock();
    client_.RequestAudio(nullptr);
    std::vector<Bytes> seen;
    while (auto datagram = unit.Receive()) {
      const bool isRequest = unitcodec::PeekKind(*datagram) == unitcodec::DatagramKind::AudioRequest;
      seen.push_back(std::move(*datagram));
      if (isRequest) return seen;
    }
    ADD_FAILURE() << "no request reached the unit";
    return seen;
  }

  // Lets the unit learn the client's port.
  void Introduce() { SentUpToRequest(*unit_); }

  // Another unit learns the client's port of its own from the request just sent.
  static void HearRequest(FakeUnit& unit) {
    while (auto datagram = unit.Receive()) {
      if (unitcodec::PeekKind(*datagram) == unitcodec::DatagramKind::AudioRequest) return;
    }
    ADD_FAILURE() << "no request reached the unit";
  }

  // Only a block asked for gets its reply filed. Notes each block as asked for, as its
  // request would, with every instance sitting the request out so that no unit hears
  // it; the counter is then `counter`.
  void MarkAsked(const std::vector<std::uint32_t>& blocks, std::uint32_t counter = kCounter) {
    std::vector<bool> suspended;
    for (auto& instance : instances_) suspended.push_back(instance->suspended.exchange(true));
    for (const std::uint32_t block : blocks) {
      client_.SetBufferCount(block + 1);
      client_.SetBufferCount(block);
      client_.RequestAudio(nullptr);
    }
    for (std::size_t i = 0; i < instances_.size(); ++i) instances_[i]->suspended = suspended[i];
    client_.SetBufferCount(counter);
  }

  // A block is asked for once; the counter set anew numbers its blocks afresh, so
  // block kCounter may be asked for again.
  void ReopenBlock() {
    client_.SetBufferCount(kCounter + 1);
    client_.SetBufferCount(kCounter);
  }

  QuorvinClient::QuorvinClient client_;
  std::unique_ptr<FakeUnit> unit_;
  std::vector<std::unique_ptr<FakeInstance>> instances_;
};

// --- SendMidi ---------------------------------------------------------------

// A host event list: 'M' a MIDI event, 'S' a SysEx event.
class HostEvents {
 public:
  explicit HostEvents(const std::string& kinds) {
    midi_.resize(kinds.size());
    sysex_.resize(kinds.size());
    list_.assign(sizeof(VstEvents) + sizeof(VstEvent*) * kinds.size(), 0);
    auto* events = reinterpret_cast<VstEvents*>(list_.data());
    events->numEvents = static_cast<VstInt32>(kinds.size());
    VstEvent** slots = events->events;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == 'M') {
        VstMidiEvent& e = midi_[i];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = static_cast<VstInt32>(i);
        e.midiData[0] = static_cast<char>(0x90);
        e.midiData[1] = static_cast<char>(i % 128);
        e.midiData[2] = 100;
        e.midiData[3] = 5;
        e.detune = -3;
        slots[i] = reinterpret_cast<VstEvent*>(&e);
      } else {
        VstMidiSysexEvent& e = sysex_[i];
        e.type = kVstSysExType;
        e.byteSize = sizeof(VstMidiSysexEvent);
        e.deltaFrames = static_cast<VstInt32>(i);
        slots[i] = reinterpret_cast<VstEvent*>(&e);
      }
    }
  }
  const VstEvents* get() const { return reinterpret_cast<const VstEvents*>(list_.data()); }
  // The delta frames of the MIDI events, in list order.
  std::vector<std::int32_t> MidiDeltas() const {
    std::vector<std::int32_t> result;
    for (const auto& e : midi_) {
      if (e.type == kVstMidiType) result.push_back(e.deltaFrames);
    }
    return result;
  }
  std::vector<VstMidiEvent> midi_;
  std::vector<VstMidiSysexEvent> sysex_;

 private:
  std::vector<unsigned char> list_;
};

template <typename Record>
bool SameBytes(const std::vector<Record>& a, const std::vector<Record>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(Record) * a.size()) == 0);
}

struct MidiSplitCase {
  std::string name;
  int unit;  // the unit's address 127.77.2.<unit>
  std::string kinds;
  std::vector<std::size_t> datagramSizes;
  friend void PrintTo(const MidiSplitCase& c, std::ostream* os) { *os << c.name; }
};

class SendMidiSplit : public StreamingOps, public testing::WithParamInterface<MidiSplitCase> {};

TEST_P(SendMidiSplit, SendsMidiEventsInDatagramsOf256UnderOneSequence) {
  const auto& param = GetParam();
  StartUnit(param.unit);
  AddInstance(unit_->address(), 0);
  Introduce();
  const HostEvents events(param.kinds);
  const auto midiBefore = events.midi_;
  const auto sysexBefore = events.sysex_;
  const VstTimeInfo time = OpsSampleTime();

  client_.SendMidi(unit_->address(), &time, events.get());

  auto seen = SentUpToRequest(*unit_);
  seen.pop_back();
  ASSERT_EQ(seen.size(), param.datagramSizes.size());
  std::vector<std::int32_t> deltas;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    std::string why;
    const auto midi = unitcodec::DecodeMidi(seen[i], &why);
    ASSERT_TRUE(midi) << why;
    EXPECT_EQ(midi->events.size(), param.datagramSizes[i]);
    EXPECT_EQ(midi->head.sequence, kCounter);
    EXPECT_EQ(midi->head.time, AsUnitTime(time));
    for (const auto& e : midi->events) {
      EXPECT_EQ(e.type, kVstMidiType);
      EXPECT_EQ(e.midiData[3], 5);
      EXPECT_EQ(e.detune, static_cast<std::uint8_t>(-3));
      deltas.push_back(e.deltaFrames);
    }
  }
  EXPECT_EQ(deltas, events.MidiDeltas());
  // The host's records are only read.
  EXPECT_TRUE(SameBytes(events.midi_, midiBefore));
  EXPECT_TRUE(SameBytes(events.sysex_, sysexBefore));
}

std::string With(std::string kinds, std::size_t at, char kind) {
  kinds[at] = kind;
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SendMidiSplit,
    testing::Values(MidiSplitCase{"ThreeHundredWithOneSysEx", 70, With(std::string(300, 'M'), 100, 'S'), {256, 43}},
                    MidiSplitCase{"Exactly256", 71, std::string(256, 'M'), {256}},
                    MidiSplitCase{"TrailingSysEx", 72, "MMMS", {3}}, MidiSplitCase{"SysExOnly", 73, "SSS", {}},
                    MidiSplitCase{"Empty", 74, "", {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(StreamingOps, SendMidiWithoutTimeInfoSendsZeroedTime) {
  StartUnit(11);
  AddInstance(unit_->address(), 0);
  Introduce();
  const HostEvents events("M");
  client_.SendMidi(unit_->address(), nullptr, events.get());
  auto seen = SentUpToRequest(*unit_);
  ASSERT_EQ(seen.size(), 2u);
  const auto midi = unitcodec::DecodeMidi(seen[0]);
  ASSERT_TRUE(midi);
  EXPECT_EQ(midi->head.time, unitcodec::TimeInfo{});
}

// --- SendAudio --------------------------------------------------------------

TEST_F(StreamingOps, SendAudioCarriesBothChannelsTheBlockAndItsTime) {
  StartUnit(12);
  const VstTimeInfo time = OpsSampleTime();
  std::vector<float> left(64), right(64);
  for (int i = 0; i < 64; ++i) {
    left[i] = 0.25f * static_cast<float>(i);
    right[i] = -1.0f - static_cast<float>(i);
  }
  client_.SendAudio(unit_->address(), 17, &time, left.data(), right.data(), 64);

  const auto bytes = unit_->Receive();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 628u);
  std::string why;
  const auto audio = unitcodec::DecodeAudio(*bytes, &why);
  ASSERT_TRUE(audio) << why;
  EXPECT_EQ(audio->channel, 17);
  EXPECT_EQ(audio->frames, 64);
  EXPECT_EQ(audio->head.sequence, kCounter);
  EXPECT_EQ(audio->head.time, AsUnitTime(time));
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(audio->Sample(0, i), left[i]);
    EXPECT_EQ(audio->Sample(1, i), right[i]);
  }
}

// 116 + 8 x 8173 = 65500 bytes fits one datagram; one frame more does not.
TEST_F(StreamingOps, SendAudioSendsNothingForABlockBeyondOneDatagram) {
  StartUnit(13);
  AddInstance(unit_->address(), 0);
  std::vector<float> samples(8174, 0.5f);
  client_.SendAudio(unit_->address(), 0, nullptr, samples.data(), samples.data(), 8174);
  client_.SendAudio(unit_->address(), 0, nullptr, samples.data(), samples.data(), 8173);

  auto seen = SentUpToRequest(*unit_);
  ASSERT_EQ(seen.size(), 2u);
  const auto audio = unitcodec::DecodeAudio(seen[0]);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->frames, 8173);
  EXPECT_EQ(seen[0].size(), 65500u);
}

// --- ReceiveAudio -----------------------------------------------------------

TEST_F(StreamingOps, StaleReplyIsLostButTheDrainGoesOn) {
  StartUnit(20);
  FakeInstance& instance = AddInstance(unit_->address(), 3);
  Introduce();
  // The instance at kCounter plays the block the latency (8) back.
  const std::uint32_t stale = kCounter - 17, oldest = kCounter - 8;
  MarkAsked({stale, oldest});
  unit_->Deliver({AudioBytes(stale, 3, 64, 1.0f), AudioBytes(oldest, 3, 64, 2.0f)});

  client_.ReceiveAudio();

  EXPECT_EQ(instance.Slot(stale % 17)->header.sequence, 0u);
  EXPECT_EQ(instance.Slot(oldest % 17)->header.sequence, oldest);
  EXPECT_EQ(instance.SlotSamples(oldest % 17, 1).front(), 2.0f + 64.0f / 1024.0f);
  EXPECT_EQ(client_.RefusedDatagrams(), 1u);
}

// A reply is filed only for a block its instance asked for and has not played: the
// requests go out for blocks up to the counter, and an instance at count n plays, at the
// start of its block and after that block's drain, the blocks its latency back (a split
// block: whole host blocks back). Anything else, such as a sequence with a bit flipped,
// is counted and leaves the ring as it was. Latency 8; the counter at kCounter unless a
// row says otherwise.
struct FilingCase {
  const char* name;
  int unit;
  std::uint32_t sequence;
  bool filed;
  // The instance's block size, its count when it registered and its count now: a count
  // that has not changed since it registered is a first block not yet taken.
  int frames = 64;
  std::uint32_t registeredCount = kCounter;
  std::uint32_t count = kCounter;
  std::uint32_t counter = kCounter;
  // Whether its request went out.
  bool asked = true;
  friend void PrintTo(const FilingCase& c, std::ostream* os) {
    *os << c.name << ": block " << c.sequence << (c.filed ? " filed" : " refused");
  }
};

class Filing : public StreamingOps, public testing::WithParamInterface<FilingCase> {};

TEST_P(Filing, OnlyBlocksAskedForAndNotPlayedYet) {
  const FilingCase& c = GetParam();
  StartUnit(c.unit);
  instances_.push_back(std::make_unique<FakeInstance>(unit_->address(), 3, c.frames));
  FakeInstance& instance = *instances_.back();
  instance.bufferCount = c.registeredCount;
  client_.AddInstance(&instance);
  Introduce();
  // No request goes out beyond the counter.
  const bool askable = static_cast<std::int32_t>(c.counter - c.sequence) >= 0;
  MarkAsked(c.asked && askable ? std::vector<std::uint32_t>{c.sequence} : std::vector<std::uint32_t>{}, c.counter);
  instance.bufferCount = c.count;
  const QuorvinClient::UnitBlocks blocks = QuorvinClient::UnitBlocksOf(c.frames);
  const std::size_t slotBytes = AudioPacketBytes(static_cast<std::size_t>(c.frames));
  std::vector<std::vector<unsigned char>> before;
  for (int s = 0; s < 17; ++s) {
    auto* bytes = reinterpret_cast<unsigned char*>(instance.Slot(s));
    std::memset(bytes, 0x5a, slotBytes);
    before.emplace_back(bytes, bytes + slotBytes);
  }

  unit_->Deliver({AudioBytes(c.sequence, 3, static_cast<std::uint16_t>(blocks.frames), 7.0f)});
  client_.ReceiveAudio();

  const int slot = client_.ReceiveSlotOf(c.sequence);
  if (c.filed) {
    EXPECT_EQ(instance.Slot(slot)->header.sequence, c.sequence);
    EXPECT_EQ(instance.SlotSamples(slot, 0).front(), 7.0f);
    EXPECT_EQ(client_.RefusedDatagrams(), 0u);
  } else {
    for (int s = 0; s < 17; ++s) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(instance.Slot(s));
      EXPECT_TRUE(std::equal(bytes, bytes + slotBytes, before[static_cast<std::size_t>(s)].begin())) << "slot " << s;
    }
    EXPECT_EQ(instance.mismatchCalls, 0);
    EXPECT_EQ(client_.RefusedDatagrams(), 1u);
  }
  EXPECT_FALSE(client_.AudioDropouts());
}

// 16384 frames travel as 4 unit blocks of 4096 and play 2 host blocks (8 unit blocks)
// back: the instance at kCounter plays kCounter - 11 to kCounter - 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filing,
    testing::Values(FilingCase{"TheBlockItIsIn", 140, kCounter, true},
                    FilingCase{"TheBlockItPlaysThisBlock", 141, kCounter - 8, true},
                    FilingCase{"PlayedTheBlockBefore", 142, kCounter - 9, false},
                    FilingCase{"OlderThanTheRing", 143, kCounter - 17, false},
                    FilingCase{"BeyondTheCounter", 144, kCounter + 1, false},
                    FilingCase{"HighBitFlippedOn", 145, kCounter ^ (1u << 20), false},
                    FilingCase{"TopBitFlippedOn", 146, kCounter ^ 0x80000000u, false},
                    FilingCase{"BitFlippedOff", 147, (kCounter - 1) ^ (1u << 9), false},
                    // One block behind: the others have started the block at the counter.
                    FilingCase{"OneBehindGetsTheCurrentBlock", 148, kCounter, true, 64, kCounter, kCounter - 1},
                    FilingCase{"OneBehindHasPlayedOlder", 149, kCounter - 10, false, 64, kCounter, kCounter - 1},
                    // Left out by the host for a while: it may come back to any block of the ring.
                    FilingCase{"SkippedGetsTheWholeRing", 156, kCounter - 16, true, 64, kCounter, kCounter - 50},
                    // Registered at the counter with a count of 0: its first block is yet to come.
                    FilingCase{"FirstBlockToComePlaysNoOlder", 150, kCounter - 9, false, 64, 0, 0},
                    FilingCase{"FirstBlockToCome", 151, kCounter - 8, true, 64, 0, 0},
                    FilingCase{"SplitBlockItsFirstPartPlays", 152, kCounter - 11, true, 16384},
                    FilingCase{"SplitBlockPlayedBefore", 153, kCounter - 12, false, 16384},
                    // The counter just past 2^32.
                    FilingCase{"AcrossTheWrap", 154, 0u - 5u, true, 64, kCounter, 3, 3},
                    FilingCase{"PlayedAcrossTheWrap", 155, 0u - 6u, false, 64, kCounter, 3, 3},
                    // A block whose request never went out: a bit flipped in another
                    // block's reply lands on it as readily as on one asked for.
                    FilingCase{"NeverAsked", 157, kCounter - 1, false, 64, kCounter, kCounter, kCounter, false},
                    FilingCase{"TheBlockItIsInBeforeItsRequest", 158, kCounter + 1, false, 64, kCounter, kCounter + 1,
                               kCounter + 1, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(StreamingOps, BacklogOfStaleRepliesDrainsInOneCall) {
  StartUnit(21);
  FakeInstance& instance = AddInstance(unit_->address(), 3);
  Introduce();
  std::vector<Bytes> backlog;
  for (std::uint32_t s = kCounter - 60; s < kCounter - 17; ++s) backlog.push_back(AudioBytes(s, 3, 64, 0.0f));
  backlog.push_back(AudioBytes(kCounter, 3, 64, 9.0f));
  unit_->Deliver(backlog);

  client_.ReceiveAudio();

  EXPECT_EQ(instance.Slot(kCounter % 17)->header.sequence, kCounter);
}

// A second reply for a block already filed: the same copy is a repeat, which plays and
// raises the dropout flag. One that differs (a bit flipped in another block's sequence
// or channel lands on this one) leaves no telling which is the block's: neither plays,
// and nothing that comes for the block later changes that.
struct RepeatCase {
  const char* name;
  int unit;
  float secondValue;
  std::uint16_t secondFrames;
  bool plays;
};

class RepeatedBlocks : public StreamingOps, public testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedBlocks, PlayOnlyWhenEveryCopyIsTheSame) {
  const RepeatCase& c = GetParam();
  StartUnit(c.unit);
  FakeInstance& instance = AddInstance(unit_->address(), 2);
  Introduce();
  const std::uint32_t block = kCounter - 3;
  const int slot = static_cast<int>(block % 17);
  MarkAsked({block});
  unit_->Deliver({AudioBytes(block, 2, 64, 1.0f)});
  client_.ReceiveAudio();
  ASSERT_FALSE(client_.AudioDropouts());
  ASSERT_EQ(instance.Slot(slot)->frames, 64);

  unit_->Deliver({AudioBytes(block, 2, c.secondFrames, c.secondValue), AudioBytes(block, 2, 64, 1.0f)});
  client_.ReceiveAudio();

  EXPECT_TRUE(client_.AudioDropouts());
  EXPECT_EQ(instance.Slot(slot)->header.sequence, block);
  if (c.plays) {
    EXPECT_EQ(instance.Slot(slot)->frames, 64);
    EXPECT_EQ(instance.SlotSamples(slot, 0).front(), 1.0f);
    EXPECT_EQ(client_.RefusedDatagrams(), 0u);
  } else {
    EXPECT_EQ(instance.Slot(slot)->frames, 0) << "the block still claims its frames";
    EXPECT_GE(client_.RefusedDatagrams(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatedBlocks,
                         testing::Values(RepeatCase{"SameCopy", 26, 1.0f, 64, true},
                                         RepeatCase{"OtherSamples", 27, 50.0f, 64, false},
                                         RepeatCase{"OneSampleApart", 28, 1.0000001f, 64, false},
                                         RepeatCase{"OtherFrames", 29, 1.0f, 32, false}),
                         [](const auto& info) { return info.param.name; });

// A reply with a sample no real mix reaches is never handed on: its block plays silence,
// as for a lost reply, and so does a copy of it that comes again.
struct OutOfRangeCase {
  const char* name;
  int unit;
  float value;
};

class OutOfRangeSamples : public StreamingOps, public testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(OutOfRangeSamples, SetTheirBlockAside) {
  StartUnit(GetParam().unit);
  FakeInstance& instance = AddInstance(unit_->address(), 2);
  Introduce();
  const std::uint32_t block = kCounter - 2;
  const int slot = static_cast<int>(block % 17);
  MarkAsked({block});
  auto reply = Audio(block, 2, 64, 0.5f);
  reply.samples[100] = GetParam().value;
  const Bytes bytes = unitcodec::EncodeAudio(reply);
  unit_->Deliver({bytes, bytes});
  unit_->Deliver({AudioBytes(kCounter, 2, 64, 0.5f)});

  client_.ReceiveAudio();

  EXPECT_EQ(instance.Slot(slot)->header.sequence, block);
  EXPECT_EQ(instance.Slot(slot)->frames, 0);
  EXPECT_EQ(instance.Slot(static_cast<int>(kCounter % 17))->frames, 64) << "the next reply plays";
  EXPECT_GE(client_.RefusedDatagrams(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, OutOfRangeSamples,
                         testing::Values(OutOfRangeCase{"NaN", 35, std::numeric_limits<float>::quiet_NaN()},
                                         OutOfRangeCase{"Infinity", 36, std::numeric_limits<float>::infinity()},
                                         OutOfRangeCase{"Huge", 37, 1e30f}, OutOfRangeCase{"BeyondTheBound", 38, -3e9f},
                                         OutOfRangeCase{"ABillion", 44, 1e9f},
                                         OutOfRangeCase{"JustBeyondSixtyFour", 45, -std::nextafter(64.0f, 65.0f)}),
                         [](const auto& info) { return info.param.name; });

// Shorter and longer blocks alike: the slot only has room for the instance's frames.
TEST_F(StreamingOps, BlockOfOtherFramesIsFiledAsSilenceOfTheInstanceFrames) {
  StartUnit(23);
  FakeInstance& larger = AddInstance(unit_->address(), 4, 256);
  FakeInstance& smaller = AddInstance(unit_->address(), 6, 64);
  const int slot = static_cast<int>((kCounter - 1) % 17);
  for (FakeInstance* instance : {&larger, &smaller}) {
    instance->bufferSizeMismatch = true;
    std::memset(AudioSamples(instance->Slot(slot)), 0x7f, 8u * static_cast<unsigned>(instance->getBufferFrames()));
  }
  Introduce();
  MarkAsked({kCounter - 1});
  unit_->Deliver({AudioBytes(kCounter - 1, 4, 128, 1.0f), AudioBytes(kCounter - 1, 6, 256, 1.0f)});

  client_.ReceiveAudio();

  for (FakeInstance* instance : {&larger, &smaller}) {
    const int frames = instance->getBufferFrames();
    const AudioPacket* filed = instance->Slot(slot);
    EXPECT_EQ(filed->header.sequence, kCounter - 1);
    EXPECT_EQ(filed->frames, frames);
    EXPECT_EQ(filed->channel, instance->getAudioChannel());
    EXPECT_EQ(instance->SlotSamples(slot, 0), std::vector<float>(frames, 0.0f));
    EXPECT_EQ(instance->SlotSamples(slot, 1), std::vector<float>(frames, 0.0f));
    EXPECT_FALSE(instance->bufferSizeMismatch);
  }
}

TEST_F(StreamingOps, RepliesAreFiledByUnitAndChannel) {
  StartUnit(24);
  FakeUnit other(TestAddress(124));
  FakeInstance& onChannel = AddInstance(unit_->address(), 2);
  FakeInstance& sameChannelTwice = AddInstance(unit_->address(), 2);
  FakeInstance& otherChannel = AddInstance(unit_->address(), 5);
  FakeInstance& otherUnit = AddInstance(other.address(), 2);
  FakeInstance& noRing = AddInstance(unit_->address(), 2, -1);
  Introduce();
  HearRequest(other);
  const int slot = static_cast<int>(kCounter % 17);
  other.Deliver({AudioBytes(kCounter, 2, 64, 3.0f)});
  unit_->Deliver({AudioBytes(kCounter, 2, 64, 1.0f)});

  client_.ReceiveAudio();

  EXPECT_EQ(onChannel.SlotSamples(slot, 0).front(), 1.0f);
  EXPECT_EQ(sameChannelTwice.SlotSamples(slot, 0).front(), 1.0f);
  EXPECT_EQ(otherUnit.SlotSamples(slot, 0).front(), 3.0f);
  EXPECT_EQ(otherChannel.Slot(slot)->header.sequence, 0u);
  EXPECT_EQ(noRing.mismatchCalls, 0);
  EXPECT_FALSE(client_.AudioDropouts());
}

TEST_F(StreamingOps, ReplyFromAForeignAddressIsNeverFiled) {
  StartUnit(25);
  FakeUnit foreign(TestAddress(125));
  FakeInstance& instance = AddInstance(unit_->address(), 1);
  Introduce();
  // The unit's socket is connected: the kernel drops these before they are queued.
  foreign.UseClientOf(*unit_);
  foreign.Deliver({AudioBytes(kCounter, 1, 64, 1.0f), ErrorBytes(3)});

  client_.ReceiveAudio();

  for (int s = 0; s < 17; ++s) EXPECT_EQ(instance.Slot(s)->header.sequence, 0u) << "slot " << s;
  EXPECT_EQ(instance.mismatchCalls, 0);
}

struct UnitErrorCase {
  std::int32_t code;
  bool bufferSize;
  bool sampleRate;
  friend void PrintTo(const UnitErrorCase& c, std::ostream* os) { *os << "code " << c.code; }
};

class UnitErrors : public StreamingOps, public testing::WithParamInterface<UnitErrorCase> {};

TEST_P(UnitErrors, SetTheMismatchFlagsOfTheUnitsInstancesUntilAudioArrives) {
  StartUnit(30 + GetParam().code);
  FakeInstance& instance = AddInstance(unit_->address(), 0);
  FakeInstance& elsewhere = AddInstance(TestAddress(130), 0);
  Introduce();
  unit_->Deliver({ErrorBytes(GetParam().code)});
  client_.ReceiveAudio();
  EXPECT_EQ(instance.bufferSizeMismatch, GetParam().bufferSize);
  EXPECT_EQ(instance.sampleRateMismatch, GetParam().sampleRate);
  EXPECT_EQ(elsewhere.mismatchCalls, 0);

  unit_->Deliver({AudioBytes(kCounter, 0, 64, 0.0f)});
  client_.ReceiveAudio();
  EXPECT_FALSE(instance.bufferSizeMismatch);
  EXPECT_FALSE(instance.sampleRateMismatch);
}

INSTANTIATE_TEST_SUITE_P(Codes, UnitErrors,
                         testing::Values(UnitErrorCase{1, true, false}, UnitErrorCase{2, false, true},
                                         UnitErrorCase{3, true, true}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(StreamingOps, UnknownErrorCodeEndsTheDrainAndTheRestWaitsForTheNextCall) {
  StartUnit(40);
  FakeInstance& instance = AddInstance(unit_->address(), 0);
  Introduce();
  unit_->Deliver({ErrorBytes(4), AudioBytes(kCounter, 0, 64, 1.0f)});

  client_.ReceiveAudio();
  EXPECT_EQ(instance.Slot(kCounter % 17)->header.sequence, 0u);
  EXPECT_EQ(instance.mismatchCalls, 0);

  client_.ReceiveAudio();
  EXPECT_EQ(instance.Slot(kCounter % 17)->header.sequence, kCounter);
}

// The first instance of a host block drains for the block; the others find it done,
// and what came after it waits for the next block's drain.
TEST_F(StreamingOps, OneDrainPerHostBlockAndTheNextBlockFilesWhatCameAfterIt) {
  StartUnit(42);
  FakeInstance& first = AddInstance(unit_->address(), 0);
  FakeInstance& second = AddInstance(unit_->address(), 1);
  Introduce();
  const std::uint32_t block = kCounter + 1;
  const int slot = static_cast<int>(block % 17);
  MarkAsked({block});
  unit_->Deliver({AudioBytes(block, 0, 64, 1.0f)});
  first.bufferCount = client_.NextBlock(&first, 0.0);
  client_.ReceiveAudio();
  ASSERT_EQ(first.Slot(slot)->header.sequence, block);

  unit_->Deliver({AudioBytes(block, 1, 64, 1.0f)});
  second.bufferCount = client_.NextBlock(&second, 0.0);
  client_.ReceiveAudio();
  EXPECT_EQ(second.Slot(slot)->header.sequence, 0u);

  first.bufferCount = client_.NextBlock(&first, 1.0);
  client_.ReceiveAudio();
  EXPECT_EQ(second.Slot(slot)->header.sequence, block);
}

// A drain that an unknown error ended is not done: the block's next instance goes on.
TEST_F(StreamingOps, DrainEndedByAnUnknownErrorIsTakenUpByTheBlocksNextInstance) {
  StartUnit(43);
  FakeInstance& first = AddInstance(unit_->address(), 0);
  FakeInstance& second = AddInstance(unit_->address(), 1);
  Introduce();
  const std::uint32_t block = kCounter + 1;
  const int slot = static_cast<int>(block % 17);
  MarkAsked({block});
  unit_->Deliver({ErrorBytes(4), AudioBytes(block, 1, 64, 1.0f)});
  first.bufferCount = client_.NextBlock(&first, 0.0);
  client_.ReceiveAudio();
  ASSERT_EQ(second.Slot(slot)->header.sequence, 0u);

  second.bufferCount = client_.NextBlock(&second, 0.0);
  client_.ReceiveAudio();
  EXPECT_EQ(second.Slot(slot)->header.sequence, block);
}

Bytes WithLengthField(Bytes bytes, std::uint32_t length) {
  unitcodec::PutU32(bytes, 4, length);
  return bytes;
}

Bytes Truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Each refused datagram names another block, so a stray write shows in its slot.
TEST_F(StreamingOps, RefusedDatagramsChangeNothingAndTheDrainGoesOn) {
  StartUnit(41);
  FakeInstance& instance = AddInstance(unit_->address(), 0);
  Introduce();
  auto overClaiming = Audio(kCounter - 1, 0, 64, 1.0f);
  overClaiming.samples.resize(64);
  auto threeChannels = Audio(kCounter - 2, 0, 64, 1.0f);
  threeChannels.channelCount = 3;
  Bytes badMagic = AudioBytes(kCounter - 4, 0, 64, 1.0f);
  badMagic[0] = 'X';
  auto wrongVersion = Audio(kCounter - 5, 0, 64, 1.0f);
  wrongVersion.head.version = 2;
  const std::vector<Bytes> refused = {
      unitcodec::EncodeAudio(overClaiming),
      unitcodec::EncodeAudio(threeChannels),
      Truncated(AudioBytes(kCounter - 3, 0, 64, 1.0f), 300),
      badMagic,
      unitcodec::EncodeAudio(wrongVersion),
      WithLengthField(AudioBytes(kCounter - 6, 0, 64, 1.0f), 10000),
      Truncated(AudioBytes(kCounter - 7, 0, 64, 1.0f), 1),
      Truncated(AudioBytes(kCounter - 8, 0, 64, 1.0f), 112),
      Truncated(ErrorBytes(3), 110),
  };
  std::vector<Bytes> all = refused;
  all.push_back(AudioBytes(kCounter, 0, 64, 1.0f));
  unit_->Deliver(all);

  client_.ReceiveAudio();

  for (int s = 0; s < 17; ++s) {
    const std::uint32_t expected = s == static_cast<int>(kCounter % 17) ? kCounter : 0u;
    EXPECT_EQ(instance.Slot(s)->header.sequence, expected) << "slot " << s;
  }
  EXPECT_EQ(instance.mismatchCalls, 2);
  EXPECT_FALSE(client_.AudioDropouts());
}

// --- RequestAudio -----------------------------------------------------------

struct RequestCase {
  std::string name;
  int unit;  // the unit's address 127.77.2.<unit>
  std::function<void(FakeInstance& two, FakeInstance& five)> setup;
  std::optional<std::uint8_t> maskByte;  // none: no request at all
  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

class RequestMask : public StreamingOps, public testing::WithParamInterface<RequestCase> {};

TEST_P(RequestMask, AsksTheUnitForTheChannelsOfItsActiveInstances) {
  StartUnit(GetParam().unit);
  client_.SetBufferLatency(6);
  FakeInstance& two = AddInstance(unit_->address(), 2, 128);
  FakeInstance& five = AddInstance(unit_->address(), 5, 256);
  GetParam().setup(two, five);
  const VstTimeInfo time = OpsSampleTime();

  client_.RequestAudio(&time);
  // A MIDI datagram behind it shows whether a request went out first.
  const HostEvents marker("M");
  client_.SendMidi(unit_->address(), nullptr, marker.get());

  auto first = unit_->Receive();
  ASSERT_TRUE(first);
  const auto request = unitcodec::DecodeAudioRequest(*first);
  if (!GetParam().maskByte) {
    EXPECT_FALSE(request) << "a request went out";
    return;
  }
  ASSERT_TRUE(request);
  const std::array<std::uint8_t, 8> mask{*GetParam().maskByte, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(request->mask, mask);
  EXPECT_EQ(request->frames, two.suspended ? 256 : 128);
  EXPECT_EQ(request->halfLatency, 3);
  EXPECT_EQ(request->constant, 4);
  EXPECT_EQ(request->head.sequence, kCounter);
  EXPECT_EQ(request->head.time, AsUnitTime(time));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestMask,
    testing::Values(
        RequestCase{"BothActive", 81, [](FakeInstance&, FakeInstance&) {}, 0x24},
        RequestCase{"FirstSuspended", 82, [](FakeInstance& two, FakeInstance&) { two.suspended = true; }, 0x20},
        RequestCase{"SecondSuspended", 83, [](FakeInstance&, FakeInstance& five) { five.suspended = true; }, 0x04},
        RequestCase{"AudioDisabled", 84, [](FakeInstance&, FakeInstance& five) { five.audioEnabled = false; }, 0x04},
        RequestCase{"EmptyMaskStillSent", 85,
                    [](FakeInstance& two, FakeInstance& five) {
                      two.audioEnabled = false;
                      five.audioEnabled = false;
                    },
                    0x00},
        RequestCase{"OneBlockBehindHoldsItBack", 86,
                    [](FakeInstance&, FakeInstance& five) { five.bufferCount = kCounter - 1; }, std::nullopt},
        RequestCase{"AheadHoldsItBack", 87, [](FakeInstance& two, FakeInstance&) { two.bufferCount = kCounter + 1; },
                    std::nullopt},
        RequestCase{"SuspendedBehindDoesNot", 88,
                    [](FakeInstance&, FakeInstance& five) {
                      five.bufferCount = kCounter - 1;
                      five.suspended = true;
                    },
                    0x04},
        RequestCase{"FarBehindDoesNot", 89, [](FakeInstance&, FakeInstance& five) { five.bufferCount = kCounter - 2; },
                    0x24}),
    [](const auto& info) { return info.param.name; });

TEST_F(StreamingOps, EachUnitGetsItsOwnRequestWithItsFirstInstancesFrames) {
  StartUnit(60);
  FakeUnit second(TestAddress(61));
  AddInstance(unit_->address(), 2, 64);
  AddInstance(second.address(), 7, 256);
  AddInstance(unit_->address(), 5, 128);
  AddInstance(0, 9, 32);  // no unit: no request

  client_.RequestAudio(nullptr);

  const auto a = unit_->Receive();
  const auto b = second.Receive();
  ASSERT_TRUE(a && b);
  const auto requestA = unitcodec::DecodeAudioRequest(*a);
  const auto requestB = unitcodec::DecodeAudioRequest(*b);
  ASSERT_TRUE(requestA && requestB);
  EXPECT_EQ(requestA->frames, 64);
  EXPECT_EQ(requestA->Channels(), (std::vector<unsigned>{2, 5}));
  EXPECT_EQ(requestB->frames, 256);
  EXPECT_EQ(requestB->Channels(), (std::vector<unsigned>{7}));
  EXPECT_EQ(requestA->head.time, unitcodec::TimeInfo{});
  EXPECT_TRUE(unit_->ReceiveWaiting().empty()) << "one request per unit";
  EXPECT_TRUE(second.ReceiveWaiting().empty()) << "one request per unit";
}

// A request held back by an instance still to come goes out once every active
// instance has reached the block, whichever of them was the last to come.
TEST_F(StreamingOps, RequestWaitsForEveryLaggardWhereverItStands) {
  StartUnit(90);
  FakeInstance& first = AddInstance(unit_->address(), 1);
  AddInstance(unit_->address(), 2);
  FakeInstance& last = AddInstance(unit_->address(), 3);

  last.bufferCount = kCounter - 1;
  client_.RequestAudio(nullptr);
  // The one it waited for has come, but another has fallen a block behind.
  last.bufferCount = kCounter;
  first.bufferCount = kCounter - 1;
  client_.RequestAudio(nullptr);
  EXPECT_TRUE(unit_->ReceiveWaiting().empty()) << "a request went out before every instance came";

  first.bufferCount = kCounter;
  client_.RequestAudio(nullptr);
  const auto request = unit_->Receive();
  ASSERT_TRUE(request);
  const auto decoded = unitcodec::DecodeAudioRequest(*request);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Channels(), (std::vector<unsigned>{1, 2, 3}));
}

// --- Parts of a block: NextBlock, then FinishBlock -------------------------------

// A script of three instances A, B and C on one unit, all at kCounter: "A+" is A's
// NextBlock (its part begins: processEvents, or processReplacing), "A." its
// FinishBlock (its audio is out), "R" a RequestAudio without an instance. "=k" after a
// step: the unit got the request for block kCounter + k then ("=j,k": those two, in
// that order); a step without it sends nothing. A request carries the time its block
// was last finished with.
struct PartsCase {
  std::string name;
  int unit;
  std::string script;
  friend void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name << ": " << c.script; }
};

class BlockParts : public StreamingOps, public testing::WithParamInterface<PartsCase> {};

TEST_P(BlockParts, EachBlockIsAskedForOnceAfterEveryPartOfIt) {
  StartUnit(GetParam().unit);
  FakeInstance* instances[3] = {&AddInstance(unit_->address(), 1), &AddInstance(unit_->address(), 2),
                                &AddInstance(unit_->address(), 3)};
  // Never processed, but without a unit: it holds no request back.
  AddInstance(0, 4);
  std::istringstream steps(GetParam().script);
  std::string step;
  while (steps >> step) {
    SCOPED_TRACE("step " + step);
    const auto equals = step.find('=');
    const std::string action = step.substr(0, equals);
    if (action == "R") {
      client_.RequestAudio(nullptr);
    } else {
      FakeInstance& instance = *instances[action[0] - 'A'];
      if (action[1] == '+') {
        instance.bufferCount = client_.NextBlock(&instance, 0.0);
      } else {
        VstTimeInfo time{};
        time.samplePos = instance.bufferCount;
        client_.FinishBlock(&instance, &time);
      }
    }
    const auto sent = unit_->ReceiveWaiting();
    if (equals == std::string::npos) {
      EXPECT_TRUE(sent.empty()) << "a request went out";
      continue;
    }
    std::vector<std::uint32_t> blocks;
    std::istringstream list(step.substr(equals + 1));
    for (std::string k; std::getline(list, k, ',');)
      blocks.push_back(kCounter + static_cast<std::uint32_t>(std::stoul(k)));
    ASSERT_EQ(sent.size(), blocks.size()) << "requests";
    for (std::size_t i = 0; i < sent.size(); ++i) {
      const auto request = unitcodec::DecodeAudioRequest(sent[i]);
      ASSERT_TRUE(request);
      EXPECT_EQ(request->head.sequence, blocks[i]);
      EXPECT_EQ(request->Channels(), (std::vector<unsigned>{1, 2, 3}));
      if (step[0] != 'R') {
        EXPECT_EQ(request->head.time.samplePos, blocks[i]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockParts,
                         testing::Values(PartsCase{"OneAfterAnother", 100, "A+ A. B+ B. C+ C.=1 A+ A. B+ B. C+ C.=2"},
                                         PartsCase{"OnSeveralThreads", 101, "A+ B+ A. C+ C. B.=1 C+ B+ B. A+ C. A.=2"},
                                         // processEvents of A joins the block before B and C run theirs whole.
                                         PartsCase{"EventsBeforeOthersBlocks", 102, "A+ B+ B. C+ C. A.=1"},
                                         PartsCase{"AskedForOnce", 103, "A+ A. B+ B. C+ C.=1 R C. B."},
                                         // C is not processed: the first block it is left out of waits for it
                                         // until the next begins; further behind it holds nothing back; C back,
                                         // the block waits for its part.
                                         PartsCase{"SkippedInstance", 104,
                                                   "A+ A. B+ B. A+=1 B+ B. A.=2 A+ B+ B. C+ C. A.=3"},
                                         // A began 1 and never finished it (its block returned early): 1 is
                                         // owed until 2 is asked for.
                                         PartsCase{"PartNeverFinished", 105, "A+ B+ B. C+ C. B+ B. A+ C+ A. C.=1,2"},
                                         PartsCase{"RequestWithoutInstanceWaitsForNoPart", 106,
                                                   "A+ A. B+ B. C+ C.=1 A+ B+ C+ R=2 A. B. C."}),
                         [](const auto& info) { return info.param.name; });

// A call longer than a block (a host's one longer cycle) starts the next block within it,
// before the others came to the block it left: that block waits for them and is asked
// for once they have all played their part, however long the machine took over the call.
TEST_F(StreamingOps, ABlockLeftWithinOneCallWaitsForTheOthersHoweverSlowTheMachine) {
  StartUnit(107);
  FakeInstance* instances[3] = {&AddInstance(unit_->address(), 1), &AddInstance(unit_->address(), 2),
                                &AddInstance(unit_->address(), 3)};
  double now = 10.0;
  const auto next = [&](FakeInstance& instance, bool withinCall) {
    QuorvinClient::BlockStart start;
    start.advance = 256.0;  // every transport a block on since the instance's last block
    start.seconds = 0.005;
    start.now = now;
    start.withinCall = withinCall;
    const std::uint32_t block = client_.NextBlock(&instance, start);
    instance.bufferCount = block;
    return block;
  };
  const auto finish = [&](FakeInstance& instance) { client_.FinishBlock(&instance, nullptr); };
  // Two ordinary cycles: every instance in them.
  for (int cycle = 1; cycle <= 2; ++cycle) {
    for (FakeInstance* instance : instances) {
      EXPECT_EQ(next(*instance, false), kCounter + static_cast<std::uint32_t>(cycle));
      finish(*instance);
      now += 0.001;
    }
  }
  ASSERT_EQ(unit_->ReceiveWaiting().size(), 2u);
  // The first instance's call runs a block and a bit; the machine takes ten blocks' time over it.
  EXPECT_EQ(next(*instances[0], false), kCounter + 3);
  finish(*instances[0]);
  now += 0.05;
  EXPECT_EQ(next(*instances[0], true), kCounter + 4);
  EXPECT_TRUE(unit_->ReceiveWaiting().empty()) << "asked before the others came to the block";
  for (FakeInstance* other : {instances[1], instances[2]}) {
    EXPECT_EQ(next(*other, false), kCounter + 3) << "the block its transport says";
    finish(*other);
  }
  const auto sent = unit_->ReceiveWaiting();
  ASSERT_EQ(sent.size(), 1u);
  const auto request = unitcodec::DecodeAudioRequest(sent[0]);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->head.sequence, kCounter + 3);
  EXPECT_EQ(request->Channels(), (std::vector<unsigned>{1, 2, 3}));
}

// --- Across the 32-bit wrap of the counter ----------------------------------

// Blocks numbered across 2^32 are blocks like any other: replies are fresh or stale by
// their distance from the counter, consecutive blocks keep separate slots, and only
// an instance one block behind (not one far behind) holds a request back.
TEST_F(StreamingOps, BlocksAcrossTheWrapAreFiledAndRequestedAsAnyOthers) {
  StartUnit(110);
  FakeInstance& instance = AddInstance(unit_->address(), 3);
  FakeInstance& behind = AddInstance(unit_->address(), 4);
  Introduce();
  const std::uint32_t start = 0xffffffffu - 9;
  // Every block of the ring is still to be played.
  client_.SetBufferLatency(16);
  client_.SetBufferCount(start);
  instance.bufferCount = start;
  behind.suspended = true;
  // The two oldest blocks of the ring were asked for before.
  MarkAsked({start - 1, start}, start);
  // Fifteen blocks, the counter crossing 2^32 on the way.
  for (int block = 0; block < 15; ++block) {
    instance.bufferCount = client_.NextBlock(&instance, 0.0);
    client_.FinishBlock(&instance, nullptr);
  }
  const std::uint32_t counter = start + 15;
  ASSERT_EQ(instance.bufferCount, counter);
  ASSERT_EQ(unit_->ReceiveWaiting().size(), 15u) << "one request a block";

  // The 17 blocks up to the counter, the wrap among them, each in a slot of its own.
  std::vector<Bytes> replies;
  for (std::uint32_t age = 0; age < 17; ++age) replies.push_back(AudioBytes(counter - age, 3, 64, float(age)));
  replies.push_back(AudioBytes(counter - 17, 3, 64, 99.0f));
  unit_->Deliver(replies);
  client_.ReceiveAudio();
  for (std::uint32_t age = 0; age < 17; ++age) {
    const std::uint32_t block = counter - age;
    EXPECT_EQ(instance.Slot(client_.ReceiveSlotOf(block))->header.sequence, block) << "block " << block;
  }

  // One block behind across the wrap holds the request back; two behind does not.
  behind.suspended = false;
  instance.bufferCount = client_.NextBlock(&instance, 0.0);
  behind.bufferCount = counter;
  client_.FinishBlock(&instance, nullptr);
  EXPECT_TRUE(unit_->ReceiveWaiting().empty()) << "asked before the instance one block behind came";
  behind.bufferCount = counter - 1;
  client_.RequestAudio(nullptr);
  EXPECT_EQ(unit_->ReceiveWaiting().size(), 1u);
}

TEST_F(StreamingOps, FreshRepliesJustBeforeTheWrapAreNotStale) {
  StartUnit(111);
  FakeInstance& instance = AddInstance(unit_->address(), 3);
  Introduce();
  const std::uint32_t counter = 0xffffffffu - 4;
  client_.SetBufferCount(counter);
  instance.bufferCount = counter;
  MarkAsked({counter - 3, counter - 17}, counter);
  unit_->Deliver({AudioBytes(counter - 3, 3, 64, 1.0f), AudioBytes(counter - 17, 3, 64, 2.0f)});
  client_.ReceiveAudio();
  EXPECT_EQ(instance.Slot(client_.ReceiveSlotOf(counter - 3))->header.sequence, counter - 3);
  EXPECT_NE(instance.Slot(client_.ReceiveSlotOf(counter - 17))->header.sequence, counter - 17);
}

// --- AwaitReply -------------------------------------------------------------

// An offline render's wait: it sleeps until the reply to a block it asked for comes,
// files it, and hands it over; the unit answers only once the wait has begun.
TEST_F(StreamingOps, AwaitReplyFilesTheReplyThatComesWhileItWaits) {
  StartUnit(120);
  FakeInstance& instance = AddInstance(unit_->address(), 3);
  Introduce();
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
  std::optional<QuorvinClient::ReplyWait> outcome;
  std::thread waiter([&] { outcome = client_.AwaitReply(&instance, kCounter, std::chrono::seconds(60)); });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return QuorvinClientTesting::ReplyWaits() > waitsBefore; },
                                     std::chrono::seconds(60)));
  unit_->Deliver({AudioBytes(kCounter, 3, 64, 7.0f)});
  waiter.join();
  ASSERT_EQ(outcome, QuorvinClient::ReplyWait::Held);
  const int slot = client_.ReceiveSlotOf(kCounter);
  EXPECT_EQ(instance.Slot(slot)->header.sequence, kCounter);
  EXPECT_EQ(instance.SlotSamples(slot, 0).at(0), 7.0f);
}

// Nothing comes for a block whose request never went out: no wait at all. One that
// was asked for and never answered ends when it was due, counted from its request, or at
// the caller's own limit where that comes first; only the first is the unit's failure.
TEST_F(StreamingOps, AwaitReplyWaitsOnlyForABlockAskedForAndNoLongerThanItsTimeOut) {
  StartUnit(121);
  FakeInstance& instance = AddInstance(unit_->address(), 0);
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
  EXPECT_EQ(client_.AwaitReply(&instance, kCounter, std::chrono::hours(1)), QuorvinClient::ReplyWait::NotAsked);
  EXPECT_EQ(QuorvinClientTesting::ReplyWaits(), waitsBefore);
  Introduce();
  EXPECT_EQ(client_.AwaitReply(&instance, kCounter + 1, std::chrono::hours(1)), QuorvinClient::ReplyWait::NotAsked);
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();
  EXPECT_EQ(client_.AwaitReply(&instance, kCounter, std::chrono::hours(1),
                               std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
            QuorvinClient::ReplyWait::OutOfTime);
  EXPECT_EQ(QuorvinClientTesting::ReplyWaitsTimedOut(), timedOutBefore);
  EXPECT_EQ(client_.AwaitReply(&instance, kCounter, std::chrono::milliseconds(20)), QuorvinClient::ReplyWait::TimedOut);
  EXPECT_EQ(QuorvinClientTesting::ReplyWaits(), waitsBefore + 2);
  EXPECT_EQ(QuorvinClientTesting::ReplyWaitsTimedOut(), timedOutBefore + 1);
  // A late reply still counts once it comes.
  unit_->Deliver({AudioBytes(kCounter, 0, 64, 1.0f)});
  EXPECT_EQ(client_.AwaitReply(&instance, kCounter, std::chrono::hours(1)), QuorvinClient::ReplyWait::Held);
}

// Where replies are filed follows the instances as they join, leave and move between
// units and channels, also after the client has filed replies for them before. One
// that moves onto a unit and channel another instance already streams from shares
// its replies from the next request on.
class RouteFixture : public StreamingOps {
 public:
  FakeUnit& Other() { return *other_; }
  FakeInstance& At(std::size_t index) { return *instances_[index]; }
  FakeInstance& Add(std::uint32_t unit, int channel) { return AddInstance(unit, channel); }
  QuorvinClient::QuorvinClient& Client() { return client_; }
  void AskAgain() {
    ReopenBlock();
    client_.RequestAudio(nullptr);
  }

 protected:
  std::unique_ptr<FakeUnit> other_;
};

struct RouteCase {
  const char* name;
  int unit;
  // Instances 0 (unit X, channel 2), 1 (X, 5) and 2 (Y, 2) have heard from their units.
  std::function<void(RouteFixture&)> change;
  bool fromOther;  // the reply comes from Y, else from X
  std::uint16_t channel;
  std::vector<std::size_t> filed;  // the instances that get it
  bool dropout = false;
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
};

class Routes : public RouteFixture, public testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, RepliesReachTheInstancesOnTheirUnitAndChannelNow) {
  const RouteCase& c = GetParam();
  StartUnit(c.unit);
  other_ = std::make_unique<FakeUnit>(TestAddress(c.unit + 100));
  AddInstance(unit_->address(), 2);
  AddInstance(unit_->address(), 5);
  AddInstance(other_->address(), 2);
  Introduce();
  HearRequest(*other_);
  MarkAsked({kCounter - 1});
  unit_->Deliver({AudioBytes(kCounter - 1, 2, 64, 1.0f), AudioBytes(kCounter - 1, 5, 64, 1.0f)});
  other_->Deliver({AudioBytes(kCounter - 1, 2, 64, 1.0f)});
  client_.ReceiveAudio();
  for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(At(i).Slot((kCounter - 1) % 17)->header.sequence, kCounter - 1) << i;

  c.change(*this);
  (c.fromOther ? *other_ : *unit_).Deliver({AudioBytes(kCounter, c.channel, 64, 2.0f)});
  client_.ReceiveAudio();

  for (std::size_t i = 0; i < instances_.size(); ++i) {
    const bool wanted = std::find(c.filed.begin(), c.filed.end(), i) != c.filed.end();
    EXPECT_EQ(At(i).Slot(kCounter % 17)->header.sequence, wanted ? kCounter : 0u) << "instance " << i;
  }
  EXPECT_EQ(client_.AudioDropouts(), c.dropout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routes,
    testing::Values(
        RouteCase{"NothingChanged", 91, [](RouteFixture&) {}, false, 2, {0}},
        RouteCase{"Joined", 92, [](RouteFixture& f) { f.Add(f.At(0).unitAddress, 2); }, false, 2, {0, 3}},
        RouteCase{"JoinedAnotherChannel", 93, [](RouteFixture& f) { f.Add(f.At(0).unitAddress, 9); }, false, 9, {3}},
        RouteCase{"Left", 94, [](RouteFixture& f) { f.Client().RemoveInstance(&f.At(0)); }, false, 2, {}},
        RouteCase{
            "RegisteredTwice", 95, [](RouteFixture& f) { f.Client().AddInstance(&f.At(1)); }, false, 5, {1}, true},
        RouteCase{"MovedToAFreeChannel",
                  96,
                  [](RouteFixture& f) {
                    f.At(0).audioChannel = 7;
                    f.AskAgain();
                  },
                  false,
                  7,
                  {0}},
        // A block asked before the move is answered where it was asked.
        RouteCase{"LeftItsChannel", 97, [](RouteFixture& f) { f.At(0).audioChannel = 7; }, false, 2, {0}},
        RouteCase{"LeftItsChannelBeforeARequest",
                  100,
                  [](RouteFixture& f) {
                    f.At(0).audioChannel = 7;
                    f.AskAgain();
                  },
                  false,
                  2,
                  {}},
        RouteCase{
            "NewChannelAnswersABlockAskedBefore", 101, [](RouteFixture& f) { f.At(0).audioChannel = 7; }, false, 7, {}},
        RouteCase{"MovedToAnotherUnit",
                  98,
                  [](RouteFixture& f) {
                    f.At(0).unitAddress = f.Other().address();
                    f.At(0).audioChannel = 9;
                    f.AskAgain();
                  },
                  true,
                  9,
                  {0}},
        RouteCase{"LeftItsUnit",
                  102,
                  [](RouteFixture& f) {
                    f.At(0).unitAddress = f.Other().address();
                    f.At(0).audioChannel = 9;
                  },
                  false,
                  2,
                  {0}},
        // One that moves onto a channel another streams from keeps its own block.
        RouteCase{"MovedOntoATakenChannelAfterARequest",
                  103,
                  [](RouteFixture& f) { f.At(1).audioChannel = 2; },
                  false,
                  5,
                  {1}},
        RouteCase{"MovedOntoATakenChannelBeforeARequest",
                  99,
                  [](RouteFixture& f) {
                    f.At(1).audioChannel = 2;
                    f.AskAgain();
                  },
                  false,
                  2,
                  {0, 1}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
