// Block processing against a simulated unit: the round trip, hosts that give no time
// information or larger blocks than announced, MIDI forwarding, and coalescing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "DebugMessage.h"
#include "DropoutHysteresis.h"
#include "QuorvinClient.h"
#include "ReceiveRing.h"
#include "StreamPacket.h"
#include "TestHost.h"
#include "count_samples.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

// Local-time conversions made by a thread that counts them (-1: not counting). The
// dropout trace is run on the test's own thread, which stands for the audio thread.
thread_local int processing_test_local_time_calls = -1;

extern "C" struct tm* localtime_r(const time_t* when, struct tm* result) noexcept {
  using Real = struct tm* (*)(const time_t*, struct tm*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "localtime_r"));
  if (processing_test_local_time_calls >= 0) ++processing_test_local_time_calls;
  return real(when, result);
}

extern "C" char* asctime_r(const struct tm* time, char* text) noexcept {
  using Real = char* (*)(const struct tm*, char*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "asctime_r"));
  if (processing_test_local_time_calls >= 0) ++processing_test_local_time_calls;
  return real(time, text);
}

namespace {

using quorvintest::Block;
using quorvintest::Host;
using quorvintest::kWait;

constexpr int kLatency = 8;

// Distinct, float-exact samples for every block and frame, within what a unit may play.
float Sample(std::uint32_t block, int frame) { return testsupport::SampleOfCount(block * 1000.0 + frame); }

class ProcessingTest : public testing::Test {
 protected:
  void SetUp() override {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }

  std::unique_ptr<Quorvin> Connect(VstInt32 blockSize) {
    auto plugin = quorvintest::MakePlugin();
    if (!plugin) return nullptr;
    plugin->setManualAddress(unit_->AddressValue());
    plugin->selectUnit(-1);
    plugin->setBlockSize(blockSize);
    plugin->resume();
    return plugin;
  }

  // One host block whose input encodes the block the counter will reach.
  Block Run(Quorvin& plugin, VstInt32 frames, bool wait = true) {
    const std::uint32_t next = plugin.getBufferCount() + 1;
    Block block(frames);
    for (int i = 0; i < frames; ++i) {
      block.left[static_cast<std::size_t>(i)] = Sample(next, i);
      block.right[static_cast<std::size_t>(i)] = -Sample(next, i) - 0.5f;
    }
    block.Process(plugin, frames);
    if (wait) {
      EXPECT_TRUE(unit_->WaitAnswered(plugin.getBufferCount(), kWait));
    }
    return block;
  }

  std::unique_ptr<simunit::SimUnit> unit_;
};

TEST_F(ProcessingTest, RoundTripPlaysTheUnitsAnswerLatencyBlocksLater) {
  auto plugin = Connect(256);
  ASSERT_TRUE(plugin);
  for (int n = 0; n < 30; ++n) {
    const Block block = Run(*plugin, 256);
    const std::uint32_t count = plugin->getBufferCount();
    if (count <= kLatency + 1) continue;
    const std::uint32_t source = count - kLatency;
    for (int i = 0; i < 256; i += 51) {
      ASSERT_EQ(block.outLeft[static_cast<std::size_t>(i)], -Sample(source, i)) << count << " " << i;
      ASSERT_EQ(block.outRight[static_cast<std::size_t>(i)], Sample(source, i) + 0.5f);
    }
  }
  EXPECT_TRUE(plugin->connected());
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().request->frames, 256);
  EXPECT_EQ(requests.back().request->halfLatency, 4);
  EXPECT_TRUE(requests.back().request->HasChannel(0));
}

TEST_F(ProcessingTest, HostWithoutTimeInformationStillStreams) {
  Host().nullTime = true;
  auto plugin = Connect(128);
  ASSERT_TRUE(plugin);
  Block last(128);
  for (int n = 0; n < 14; ++n) last = Run(*plugin, 128);
  const std::uint32_t count = plugin->getBufferCount();
  EXPECT_EQ(count, 14u);
  EXPECT_EQ(last.outLeft[5], -Sample(count - kLatency, 5));
}

TEST_F(ProcessingTest, BlocksLongerThanAnnouncedAreCollectedIntoAnnouncedBlocksAtTheReportedDelay) {
  auto plugin = Connect(64);
  ASSERT_TRUE(plugin);
  const std::size_t delaysBefore = Host().Delays().size();
  ASSERT_FALSE(Host().Delays().empty());
  EXPECT_EQ(Host().Delays().back(), 64 * kLatency);
  // A running sample index through every call; each call is two announced blocks.
  float next = 1.0f;
  std::vector<float> in, out;
  for (int n = 0; n < 12; ++n) {
    Block block(128);
    for (auto& sample : block.left) sample = testsupport::SampleOfCount(next++);
    block.Process(*plugin, 128);
    in.insert(in.end(), block.left.begin(), block.left.end());
    out.insert(out.end(), block.outLeft.begin(), block.outLeft.end());
    ASSERT_TRUE(unit_->WaitAnswered(plugin->getBufferCount(), kWait));
  }
  const std::size_t delay = 64 * kLatency;
  for (std::size_t i = delay; i < out.size(); ++i) ASSERT_EQ(out[i], -in[i - delay]) << i;
  for (std::size_t i = 0; i < delay; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), 24u);
  EXPECT_EQ(requests.back().request->frames, 64);
  // The delay stays what it was: no call reports another.
  plugin->runDeferredWork();
  plugin->runDeferredWork();
  EXPECT_EQ(Host().callsOnAudioThread, 0);
  EXPECT_EQ(Host().Delays().size(), delaysBefore);
}

// A host that gives no time leaves one of two instances out of two cycles, then runs it
// first: where it comes back is a guess (it joins the block the other began a cycle ago,
// one block behind its place). Until its first block back returns it plays silence, never
// a reply a block early; from there on every sample is exact.
TEST_F(ProcessingTest, AnInstanceBackWhereOnlyAGuessPlacesItPlaysNothingAtAnotherDelay) {
  Host().nullTime = true;
  auto first = Connect(256);
  auto back = Connect(256);
  ASSERT_TRUE(first && back);
  back->setRouting(1);
  ASSERT_NE(first->getAudioChannel(), back->getAudioChannel());
  // A running sample index per instance on the host's timeline; skipped cycles keep theirs.
  float next[2] = {1.0f, 1.0f};
  std::vector<float> in, out;
  const auto run = [&](Quorvin& plugin, int which) {
    Block block(256);
    for (auto& sample : block.left) sample = testsupport::SampleOfCount(next[which]++);
    block.Process(plugin, 256);
    return block;
  };
  const auto keep = [&](const Block& block) {
    in.insert(in.end(), block.left.begin(), block.left.end());
    out.insert(out.end(), block.outLeft.begin(), block.outLeft.end());
  };
  for (int cycle = 0; cycle < 30; ++cycle) {
    const bool away = cycle == 20 || cycle == 21;
    if (away) {
      run(*first, 0);
      next[1] += 256.0f;
      in.insert(in.end(), 256, 0.0f);
      out.insert(out.end(), 256, 0.0f);
    } else if (cycle >= 22) {
      keep(run(*back, 1));
      run(*first, 0);
    } else {
      run(*first, 0);
      keep(run(*back, 1));
    }
    // The first block an instance is left out of is asked for once the next begins; back, it
    // runs ahead of the block it is in.
    ASSERT_TRUE(unit_->WaitAnswered(first->getBufferCount() - (cycle >= 20 ? 1 : 0), kWait)) << "cycle " << cycle;
  }
  const std::size_t delay = 256 * kLatency;
  const std::size_t returned = 22 * 256;
  for (std::size_t i = delay; i < out.size(); ++i) {
    if (i >= returned && i < returned + delay) {
      ASSERT_TRUE(out[i] == 0.0f || out[i] == -in[i - delay]) << i << ": " << out[i];
    } else if (i >= returned + delay || i < 20 * 256) {
      ASSERT_EQ(out[i], -in[i - delay]) << i;
    }
  }
}

TEST_F(ProcessingTest, MidiGoesOutWithItsRoutingByteAndTheHostsEventsStayAsTheyWere) {
  auto plugin = Connect(256);
  ASSERT_TRUE(plugin);
  plugin->setRouting(3);
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.midiData[0] = static_cast<char>(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  note.midiData[3] = 0x11;
  struct {
    VstInt32 numEvents = 1;
    VstIntPtr reserved = 0;
    VstEvent* events[2] = {};
  } list;
  list.events[0] = reinterpret_cast<VstEvent*>(&note);
  EXPECT_EQ(plugin->processEvents(reinterpret_cast<VstEvents*>(&list)), 1);
  EXPECT_EQ(note.midiData[3], 0x11);
  Run(*plugin, 256);

  const auto midi = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::Midi);
  ASSERT_EQ(midi.size(), 1u);
  EXPECT_EQ(midi[0].RoutingBytes(), (std::vector<std::uint8_t>{35}));
  // processEvents moved the counter for this block; processReplacing did not again.
  EXPECT_EQ(midi[0].Head()->sequence, 1u);
  EXPECT_EQ(plugin->getBufferCount(), 1u);
}

TEST_F(ProcessingTest, WithoutAUnitNothingIsSentAndMidiIsRefused) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  plugin->setBlockSize(64);
  plugin->resume();
  Block block(64, 0.25f);
  block.Process(*plugin, 64);
  EXPECT_EQ(block.outLeft, std::vector<float>(64, 0.0f));
  VstEvents none{};
  EXPECT_EQ(plugin->processEvents(&none), 0);
  EXPECT_EQ(plugin->getBufferCount(), 0u);
}

TEST_F(ProcessingTest, CoalescingSendsOneBlockPerDeclaredSizeWithItsMidi) {
  Host().product = "Rendaro2";
  auto plugin = Connect(512);
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->coalescing());
  VstMidiEvent notes[8] = {};
  for (int piece = 0; piece < 8 * 12; ++piece) {
    if (piece < 8) {
      VstMidiEvent& note = notes[piece];
      note.type = kVstMidiType;
      note.byteSize = sizeof note;
      note.deltaFrames = 3;
      note.midiData[0] = static_cast<char>(0x90);
      note.midiData[1] = static_cast<char>(60 + piece);
      struct {
        VstInt32 numEvents = 1;
        VstIntPtr reserved = 0;
        VstEvent* events[2] = {};
      } list;
      list.events[0] = reinterpret_cast<VstEvent*>(&note);
      ASSERT_EQ(plugin->processEvents(reinterpret_cast<VstEvents*>(&list)), 1);
    }
    // The block joins the counter at its first piece and goes out with its last.
    const std::uint32_t before = plugin->getBufferCount();
    const std::uint32_t collecting = piece % 8 == 0 ? before + 1 : before;
    Block block(64);
    for (int i = 0; i < 64; ++i) block.left[static_cast<std::size_t>(i)] = Sample(collecting, (piece % 8) * 64 + i);
    block.Process(*plugin, 64);
    ASSERT_EQ(plugin->getBufferCount(), collecting);
    if (piece % 8 == 7) {
      ASSERT_TRUE(unit_->WaitAnswered(collecting, kWait));
    }
    // Each piece plays its part of the block answered latency blocks earlier.
    const std::uint32_t playing = collecting - kLatency;
    if (piece >= 8 * (kLatency + 1)) {
      ASSERT_EQ(block.outLeft[7], -Sample(playing, (piece % 8) * 64 + 7)) << piece;
    }
  }
  const auto& recording = unit_->Streaming().Recording();
  const auto audio = recording.Received(unitcodec::DatagramKind::Audio);
  ASSERT_EQ(audio.size(), 12u);
  for (const auto& datagram : audio) EXPECT_EQ(datagram.audio->frames, 512);
  const auto midi = recording.Received(unitcodec::DatagramKind::Midi);
  ASSERT_EQ(midi.size(), 1u);
  ASSERT_EQ(midi[0].midi->events.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(midi[0].midi->events[static_cast<std::size_t>(i)].deltaFrames, 64 * i + 3);
  EXPECT_EQ(midi[0].Head()->sequence, 1u);
  EXPECT_EQ(notes[0].deltaFrames, 3);
  EXPECT_EQ(notes[0].midiData[3], 0);
}

TEST_F(ProcessingTest, CoalescingCutsHostBlocksThatCrossTheDeclaredBlock) {
  Host().product = "Rendaro2";
  auto plugin = Connect(256);
  ASSERT_TRUE(plugin);
  // A running sample index through all host blocks.
  float next = 0.0f;
  std::uint32_t answered = 0;
  for (VstInt32 frames : {96, 96, 96, 96, 300, 40, 600, 1, 95}) {
    Block block(frames);
    for (auto& sample : block.left) sample = testsupport::SampleOfCount(next++);
    block.Process(*plugin, frames);
    // Blocks 1, 2, ... go out once full.
    const auto full = static_cast<std::uint32_t>(next) / 256;
    if (full != answered) {
      answered = full;
      ASSERT_TRUE(unit_->WaitAnswered(answered, kWait));
    }
  }
  const auto audio = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::Audio);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(next) / 256);
  for (std::size_t k = 0; k < audio.size(); ++k) {
    ASSERT_EQ(audio[k].audio->frames, 256);
    for (std::size_t i = 0; i < 256; i += 17)
      ASSERT_EQ(audio[k].audio->Sample(0, i), testsupport::SampleOfCount(static_cast<double>(k * 256 + i)));
  }
}

TEST_F(ProcessingTest, CoalescingSendsEachEventWithTheBlockItFallsIn) {
  Host().product = "Rendaro2";
  auto plugin = Connect(256);
  ASSERT_TRUE(plugin);
  struct Note {
    int hostBlock;  // host blocks of 192 frames
    VstInt32 offset;
    std::uint32_t sequence;  // the coalesced block it belongs to
    std::int32_t deltaFrames;
  };
  const Note notes[] = {
      {0, 10, 1, 10}, {1, 50, 1, 242}, {1, 100, 2, 36}, {2, 0, 2, 128}, {2, 130, 3, 2}, {3, 191, 3, 255},
  };
  for (int hostBlock = 0; hostBlock < 4; ++hostBlock) {
    std::vector<VstMidiEvent> events;
    for (std::size_t i = 0; i < std::size(notes); ++i) {
      if (notes[i].hostBlock != hostBlock) continue;
      VstMidiEvent note{};
      note.type = kVstMidiType;
      note.byteSize = sizeof note;
      note.deltaFrames = notes[i].offset;
      note.midiData[0] = static_cast<char>(0x90);
      note.midiData[1] = static_cast<char>(60 + i);
      events.push_back(note);
    }
    struct {
      VstInt32 numEvents = 0;
      VstIntPtr reserved = 0;
      VstEvent* events[4] = {};
    } list;
    for (VstMidiEvent& event : events) list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&event);
    ASSERT_EQ(plugin->processEvents(reinterpret_cast<VstEvents*>(&list)), 1);
    Block(192).Process(*plugin, 192);
    // Blocks 1, 2, ... go out once full.
    const auto full = static_cast<std::uint32_t>((hostBlock + 1) * 192 / 256);
    if (full > 0) {
      ASSERT_TRUE(unit_->WaitAnswered(full, kWait));
    }
  }
  ASSERT_EQ(plugin->getBufferCount(), 3u);

  const auto midi = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::Midi);
  ASSERT_EQ(midi.size(), 3u);
  for (std::size_t i = 0; i < std::size(notes); ++i) {
    const Note& note = notes[i];
    const std::string where =
        "note of host block " + std::to_string(note.hostBlock) + " at " + std::to_string(note.offset);
    int found = 0;
    for (const auto& datagram : midi) {
      for (const auto& event : datagram.midi->events) {
        if (event.midiData[1] != static_cast<std::uint8_t>(60 + i)) continue;
        ++found;
        EXPECT_EQ(datagram.Head()->sequence, note.sequence) << where;
        EXPECT_EQ(event.deltaFrames, note.deltaFrames) << where;
      }
    }
    EXPECT_EQ(found, 1) << where;
  }
}

TEST_F(ProcessingTest, CoalescingWithoutAnswersNeverCountsAsConnected) {
  Host().product = "Rendaro2";
  auto plugin = Connect(512);
  ASSERT_TRUE(plugin);
  unit_->Streaming().Stall();
  for (int piece = 0; piece < 8 * 40; ++piece) Run(*plugin, 64, false);
  EXPECT_FALSE(plugin->connected());
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  unit_->Streaming().Release();
}

struct AllocationCase {
  const char* product;
  VstInt32 declaredFrames;
};

void PrintTo(const AllocationCase& c, std::ostream* out) { *out << c.product << " " << c.declaredFrames; }

class SteadyStreamingTest : public ProcessingTest, public testing::WithParamInterface<AllocationCase> {};

TEST_P(SteadyStreamingTest, AllocatesNothingOnTheAudioThread) {
  if (!quorvintest::AllocationCounter::available()) GTEST_SKIP() << "needs the sanitizer runtime's hooks";
  Host().product = GetParam().product;
  auto plugin = Connect(GetParam().declaredFrames);
  ASSERT_TRUE(plugin);
  quorvintest::AllocationCounter counter;
  std::size_t allocations = 0;
  for (int n = 0; n < 200; ++n) {
    Block block(64);
    if (n >= 100) counter.start();
    block.Process(*plugin, 64);
    if (n >= 100) allocations += counter.stop();
    // A block goes out once full.
    if ((n + 1) * 64 % GetParam().declaredFrames == 0) {
      ASSERT_TRUE(unit_->WaitAnswered(plugin->getBufferCount(), kWait));
    }
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(plugin->connected());
}

INSTANTIATE_TEST_SUITE_P(Paths, SteadyStreamingTest,
                         testing::Values(AllocationCase{"pelorin-tests", 64}, AllocationCase{"Rendaro2", 256}));

TEST_F(ProcessingTest, TracesWriteTheirLines) {
  const std::string log = std::string(std::getenv("TMPDIR")) + "/quorvin.log";
  setenv("QUORVIN_DEBUG_PRINT_FILE", log.c_str(), 1);
  for (const char* trace : {"QUORVIN_TRACE_DROPOUTS", "QUORVIN_TRACE_TIMEINFO", "QUORVIN_TRACE_TIMING",
                            "QUORVIN_TRACE_MIDI", "QUORVIN_TRACE_LEVELS"}) {
    setenv(trace, "1", 1);
  }
  auto plugin = Connect(64);
  ASSERT_TRUE(plugin);
  for (int n = 0; n < 110; ++n) Run(*plugin, 64);
  VstEvents none{};
  plugin->processEvents(&none);
  Run(*plugin, 64);
  // The dropout trace's lines get their local time at the idle, which writes them.
  plugin->runIdleTick();
  DebugMessageFlush();
  const std::string text = testsupport::ReadFile(log);
  for (const char* expected : {"QUORVIN_TRACE_LEVELS: 1", " timeinfo ->", "buffer timing ->", "took ", "TraceLevels [",
                               "Connected at ", "Buffer Count = ", "processReplacing called = "}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

TEST_F(ProcessingTest, TheDropoutTraceLeavesTheLocalTimeToTheIdle) {
  const std::string log = std::string(std::getenv("TMPDIR")) + "/quorvin.log";
  setenv("QUORVIN_DEBUG_PRINT_FILE", log.c_str(), 1);
  setenv("QUORVIN_TRACE_DROPOUTS", "1", 1);
  auto plugin = Connect(64);
  ASSERT_TRUE(plugin);
  // Connected after 20 played blocks, then dropouts while the unit keeps quiet.
  processing_test_local_time_calls = 0;
  for (int n = 0; n < 30; ++n) Run(*plugin, 64);
  ASSERT_TRUE(plugin->connected());
  unit_->Streaming().Stall();
  // The answers already on their way play out first (latency blocks).
  for (int n = 0; n < kLatency + 10; ++n) Run(*plugin, 64, false);
  const int onTheAudioThread = processing_test_local_time_calls;
  processing_test_local_time_calls = -1;
  unit_->Streaming().Release();
  EXPECT_EQ(onTheAudioThread, 0);

  plugin->runIdleTick();
  DebugMessageFlush();
  const std::string text = testsupport::ReadFile(log);
  for (const char* expected : {"] Connected at ", "] dropout on buffer ", "] received buffers:"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // The local time as ctime writes it: "Www Mmm dd hh:mm:ss yyyy".
  const std::size_t at = text.find("] Connected at ");
  ASSERT_NE(at, std::string::npos);
  const std::string when = text.substr(at + 15, text.find('\n', at) - at - 15);
  EXPECT_EQ(when.size(), 24u) << when;
  EXPECT_EQ(when.substr(13, 1) + when.substr(16, 1), "::") << when;
}

TEST(ReceiveRingTest, ASlotPlaysOnlyTheBlockItHolds) {
  ReceiveRing ring = ReceiveRing::Make(4, nullptr);
  AudioPacket* slot = ring.slot(92 % 17);
  ASSERT_TRUE(slot);
  slot->header.sequence = 75;
  EXPECT_EQ(ring.samplesOf(92, 0, 4), nullptr);
  slot->header.sequence = 92;
  slot->frames = 4;
  ASSERT_NE(ring.samplesOf(92, 1, 4), nullptr);
  // A reply of another size is not this block's.
  EXPECT_EQ(ring.samplesOf(92, 0, 3), nullptr);
  EXPECT_EQ(ring.samplesOf(92, 0, 5), nullptr);
  EXPECT_EQ(ring.samplesOf(92, 1, 4) - ring.samplesOf(92, 0, 4), 4);
  EXPECT_EQ(ring.slot(17), nullptr);
  EXPECT_EQ(ring.sequenceAt(-1), -1);
}

TEST(DropoutHysteresisTest, TwentyPlayedBlocksConnectAndTwentyMissesDisconnect) {
  DropoutHysteresis hysteresis;
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(hysteresis.update(true));
  EXPECT_FALSE(hysteresis.connected());
  EXPECT_FALSE(hysteresis.update(false));  // not connected yet: no dropout
  EXPECT_FALSE(hysteresis.update(true));
  EXPECT_TRUE(hysteresis.connected());
  for (int miss = 1; miss < 20; ++miss) {
    EXPECT_TRUE(hysteresis.update(false)) << miss;
    EXPECT_FALSE(hysteresis.update(true));
    EXPECT_EQ(hysteresis.goodBlocks(), 20 - miss);  // played blocks do not raise the count again
  }
  EXPECT_FALSE(hysteresis.update(false));
  EXPECT_FALSE(hysteresis.connected());
}

// Whether the unit's replies play, for the editor: from the first played block until the
// fall back to not connected, or twenty misses in a row.
TEST(DropoutHysteresisTest, RepliesPlayFromTheFirstPlayedBlockUntilTheyStop) {
  DropoutHysteresis hysteresis;
  EXPECT_FALSE(hysteresis.replying());
  hysteresis.update(false);
  EXPECT_FALSE(hysteresis.replying());
  hysteresis.update(true);
  EXPECT_TRUE(hysteresis.replying());
  // Not connected yet: misses leave the good blocks as they are, but twenty in a row say
  // the replies stopped.
  for (int miss = 1; miss < 20; ++miss) {
    hysteresis.update(false);
    EXPECT_TRUE(hysteresis.replying()) << miss;
  }
  hysteresis.update(false);
  EXPECT_FALSE(hysteresis.replying());
  EXPECT_EQ(hysteresis.goodBlocks(), 1);
  hysteresis.update(true);
  EXPECT_TRUE(hysteresis.replying());

  // Connected: misses spread out until it falls back.
  for (int i = 0; i < 18; ++i) hysteresis.update(true);
  ASSERT_TRUE(hysteresis.connected());
  for (int miss = 1; miss < 20; ++miss) {
    hysteresis.update(false);
    hysteresis.update(true);
    EXPECT_TRUE(hysteresis.replying()) << miss;
  }
  hysteresis.update(false);
  EXPECT_FALSE(hysteresis.connected());
  EXPECT_FALSE(hysteresis.replying());
  hysteresis.update(true);
  EXPECT_TRUE(hysteresis.replying());
  hysteresis.reset();
  EXPECT_FALSE(hysteresis.replying());
}

}  // namespace
