// The streaming plug-in end to end in the testbed host: the sample-exact round trip
// with a unit found through discovery, and buffer coalescing under the adapter's
// product string, with and without QUORVIN_NO_COALESCE_BUFFERS.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CycleFrames.h"
#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "QuorvinServerList.h"
#include "win/dnssd.h"
#include "win/message.h"
#include "win/testing/dnssd.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

constexpr std::size_t kStreamingLatency = 8;

vsthost::HostSettings At48k(VstInt32 blockSize, const char* product = "pelorin-vst-host") {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = blockSize;
  settings.product = product;
  return settings;
}

class PluginStreaming : public PluginHarness {};

TEST_F(PluginStreaming, UnitFoundByDiscoveryPlaysTheNegatedInputExactlyEightBlocksLate) {
  QuorvinClient::NumInstances();  // the client, and with it the discovery handler
  simunit::UnitConfig config;
  config.name = "Unit A";
  simunit::SimUnit& unit = StartUnit(config);
  win::dnssd::script::Announce("Unit A", unit.AddressValue());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (QuorvinServerList::GetNumberOfServers() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(QuorvinServerList::GetNumberOfServers(), 1u);

  LoadedPlugin* plugin = Load(At48k(256));
  ASSERT_TRUE(plugin);
  QuorvinInstance* instance = plugin->Instance();
  ASSERT_EQ(instance->getUnitIndex(), 0) << "the only unit is picked by itself";
  ASSERT_EQ(instance->getUnitAddress(), unit.AddressValue());
  plugin->host->resume();
  EXPECT_EQ(plugin->host->effect()->initialDelay, 2048);
  ASSERT_FALSE(plugin->host->reportedDelays().empty());
  EXPECT_EQ(plugin->host->reportedDelays().back(), 2048);

  constexpr int kBlocks = 60;
  for (int n = 1; n <= kBlocks; ++n) RunBlock({plugin}, 256, &unit, static_cast<std::uint64_t>(n));
  for (std::size_t block = 0; block < kStreamingLatency; ++block)
    EXPECT_EQ(plugin->outLeft[block], std::vector<float>(256, 0.0f)) << "block " << block;
  ExpectNegatedEcho(*plugin, kStreamingLatency, kStreamingLatency);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  EXPECT_FALSE(instance->getBufferSizeMismatch());

  // The wire: every request asks channel 0 for 256 frames at half latency 4, and the
  // audio and requests carry the host's time information.
  const auto requests = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& request = *requests[i].request;
    EXPECT_EQ(request.Channels(), std::vector<unsigned>{0});
    EXPECT_EQ(request.halfLatency, 4);
    EXPECT_EQ(request.frames, 256);
    EXPECT_EQ(request.head.sequence, requests[0].request->head.sequence + i);
    EXPECT_EQ(request.head.time.sampleRate, 48000.0);
    EXPECT_EQ(request.head.time.samplePos, 256.0 * static_cast<double>(i));
    const auto& sent = *audio[i].audio;
    EXPECT_EQ(sent.head.sequence, request.head.sequence);
    EXPECT_EQ(sent.head.time, request.head.time);
    ASSERT_EQ(sent.frames, 256);
    // Decoded by the unit's own codec: the host's samples arrived unchanged.
    EXPECT_EQ(sent.Sample(0, 3), plugin->inLeft[i][3]);
    EXPECT_EQ(sent.Sample(1, 255), plugin->inRight[i][255]);
  }
}

// The last instance removed in the middle of a block: nobody finishes that block, so no
// request for it goes out, neither then nor with the next instance's first block, which
// starts the block after it.
TEST_F(PluginStreaming, ABlockTheLastInstanceLeftUnfinishedIsNeverAskedFor) {
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* first = LoadOn(unit, 0, At48k(256));
  ASSERT_TRUE(first);
  first->host->resume();
  for (int n = 1; n <= 4; ++n) RunBlock({first}, 256, &unit, static_cast<std::uint64_t>(n));
  first->Process(128);
  const auto before = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
  ASSERT_EQ(before.size(), 4u);
  const std::uint32_t lastAsked = before.back().request->head.sequence;
  first->host->unload();
  ASSERT_EQ(QuorvinClient::NumInstances(), 0u);

  LoadedPlugin* second = LoadOn(unit, 0, At48k(256));
  ASSERT_TRUE(second);
  second->host->resume();
  for (int n = 1; n <= 4; ++n) RunBlock({second}, 256, &unit, static_cast<std::uint64_t>(4 + n));
  const auto requests = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), 8u) << "a request for each whole block, none for the half one";
  for (std::size_t i = 4; i < requests.size(); ++i) {
    EXPECT_GT(requests[i].request->head.sequence, lastAsked + 1) << "request " << i;
    EXPECT_EQ(requests[i].request->head.sequence, requests[4].request->head.sequence + (i - 4)) << "request " << i;
  }
}

// The adapter's host: product "Rendaro2", a declared block of 512 frames processed in
// pieces of 64.
class PluginCoalescing : public PluginHarness {
 protected:
  static constexpr int kPiece = 64;
  static constexpr int kDeclared = 512;
  static constexpr int kPieces = kDeclared / kPiece;

  // Coalesced blocks in lock-step: a controller change on every piece (notes would
  // sound in the unit), one request per block.
  void RunCoalesced(LoadedPlugin& plugin, const simunit::SimUnit& unit, int blocks) {
    for (int b = 1; b <= blocks; ++b) {
      for (int p = 0; p < kPieces; ++p) {
        plugin.host->queueMidi(0xb0, static_cast<unsigned char>(p), 100, 0);
        RunBlock({&plugin}, kPiece, &unit, p + 1 == kPieces ? static_cast<std::uint64_t>(b) : 0);
      }
    }
  }
};

TEST_F(PluginCoalescing, OneDatagramPerDeclaredBlockWithItsMidiAndTheOutputStaysSampleExact) {
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, At48k(kDeclared, "Rendaro2"));
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  EXPECT_EQ(plugin->host->effect()->initialDelay, 8 * kDeclared);

  constexpr int kBlocks = 24;
  RunCoalesced(*plugin, unit, kBlocks);

  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  const auto requests = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
  const auto midi = unit.Streaming().Recording().Received(DatagramKind::Midi);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks));
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  ASSERT_EQ(midi.size(), static_cast<std::size_t>(kBlocks));
  for (std::size_t b = 0; b < audio.size(); ++b) {
    // The counter moves once per coalesced block.
    const std::uint32_t sequence = audio[0].audio->head.sequence + static_cast<std::uint32_t>(b);
    ASSERT_EQ(audio[b].audio->frames, kDeclared);
    EXPECT_EQ(audio[b].audio->head.sequence, sequence);
    EXPECT_EQ(requests[b].request->head.sequence, sequence);
    EXPECT_EQ(requests[b].request->frames, kDeclared);
    // The pieces' input, in order.
    EXPECT_EQ(audio[b].audio->Sample(0, 0), plugin->inLeft[b * kPieces][0]);
    EXPECT_EQ(audio[b].audio->Sample(1, kDeclared - 1), plugin->inRight[b * kPieces + kPieces - 1][kPiece - 1]);
    // The block's MIDI in one datagram, each note at its piece's offset.
    const auto& events = midi[b].midi->events;
    EXPECT_EQ(midi[b].midi->head.sequence, sequence);
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kPieces));
    for (int p = 0; p < kPieces; ++p) {
      EXPECT_EQ(events[static_cast<std::size_t>(p)].deltaFrames, p * kPiece);
      EXPECT_EQ(events[static_cast<std::size_t>(p)].midiData[1], p);
    }
  }
  // Each piece plays the negated piece sent eight declared blocks earlier.
  ExpectNegatedEcho(*plugin, 8 * kPieces, 8 * kPieces);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

TEST_F(PluginCoalescing, UnitThatNeverAnswersGivesNoConnectionAndNoDropouts) {
  simunit::SimUnit& unit = StartUnit();
  unit.Streaming().Stall();
  LoadedPlugin* plugin = LoadOn(unit, 0, At48k(kDeclared, "Rendaro2"));
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  for (int n = 0; n < 40 * kPieces; ++n) RunBlock({plugin}, kPiece, nullptr, 0);
  EXPECT_EQ(CountSilentOrFail(*plugin, 0, 0), plugin->outLeft.size());
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  // One block of audio per declared block reached the unit (it may still be reading).
  EXPECT_TRUE(unit.Streaming().Recording().WaitReceived(80, std::chrono::seconds(5)));
  EXPECT_EQ(unit.Streaming().Recording().Counters().audio, 40u);
}

// Without coalescing the plug-in follows what the host processes: once the pieces have
// shown that they are the host's cycle, the declared block in progress and the one after it
// go out whole (all instances change at the start of one block) and every piece after them
// is a block of its own, at the delay of such blocks.
TEST_F(PluginCoalescing, SwitchMakesEveryPieceItsOwnBlockOnceTheHostShowedIt) {
  ASSERT_EQ(setenv("QUORVIN_NO_COALESCE_BUFFERS", "1", 1), 0);
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, At48k(kDeclared, "Rendaro2"));
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  constexpr int kWholeBlocks = (CycleFrames::kCyclesToLearn - 1) / kPieces + 2;
  constexpr int kFirstOwn = kWholeBlocks * kPieces + 1;
  constexpr int kCalls = kFirstOwn + 22;
  for (int n = 1; n <= kCalls; ++n) {
    plugin->host->queueMidi(0xb0, 7, 100, 5);
    const int sent = n < kFirstOwn ? n / kPieces : kWholeBlocks + n - kFirstOwn + 1;
    RunBlock({plugin}, kPiece, &unit, static_cast<std::uint64_t>(sent));
  }
  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  const auto midi = unit.Streaming().Recording().Received(DatagramKind::Midi);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kWholeBlocks + kCalls - kFirstOwn + 1));
  ASSERT_EQ(midi.size(), audio.size());
  for (std::size_t b = 0; b < audio.size(); ++b) {
    const bool whole = b < static_cast<std::size_t>(kWholeBlocks);
    EXPECT_EQ(audio[b].audio->frames, whole ? kDeclared : kPiece) << "block " << b;
    EXPECT_EQ(midi[b].midi->events.size(), whole ? static_cast<std::size_t>(kPieces) : 1u) << "block " << b;
    EXPECT_EQ(midi[b].midi->events.at(whole ? kPieces - 1 : 0).deltaFrames, whole ? kDeclared - kPiece + 5 : 5);
    EXPECT_EQ(midi[b].midi->head.sequence, audio[b].audio->head.sequence);
  }
  ExpectNegatedEcho(*plugin, kFirstOwn - 1 + kStreamingLatency, kStreamingLatency);
  // The delay follows the pieces once the host's side has run.
  plugin->host->pump(0);
  win::PumpMessages(1200);
  EXPECT_EQ(plugin->host->reportedDelays().back(), 8 * kPiece);
}

}  // namespace
}  // namespace e2e
