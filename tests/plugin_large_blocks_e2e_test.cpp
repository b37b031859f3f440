// Host blocks larger than one datagram carries (8192 frames, a buffer size Linux hosts
// offer): each goes to the unit as unit blocks of 4096 frames, each with its own sequence,
// time, MIDI and request, and comes back sample-exact with the delay the plug-in reports.
#include <gtest/gtest.h>

#include <map>

#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

constexpr int kHostFrames = 8192;
constexpr int kUnitFrames = 4096;
constexpr int kSpan = kHostFrames / kUnitFrames;
// The default latency of 8 unit blocks: four host blocks.
constexpr int kDelay = 8 * kUnitFrames;
constexpr std::size_t kDelayBlocks = kDelay / kHostFrames;

vsthost::HostSettings At44k(VstInt32 blockSize) {
  vsthost::HostSettings settings;
  settings.blockSize = blockSize;
  return settings;
}

class PluginLargeBlocks : public PluginHarness {};

TEST_F(PluginLargeBlocks, TwoInstancesAt8192FramesPlayTheNegatedInputExactlyAndTheWireCarriesUnitBlocks) {
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* first = LoadOn(unit, 0, At44k(kHostFrames));
  LoadedPlugin* second = LoadOn(unit, 1, At44k(kHostFrames));
  ASSERT_TRUE(first && second);
  first->host->resume();
  second->host->resume();
  EXPECT_EQ(first->host->effect()->initialDelay, kDelay);
  ASSERT_FALSE(first->host->reportedDelays().empty());
  EXPECT_EQ(first->host->reportedDelays().back(), kDelay);

  constexpr int kBlocks = 12;
  for (int n = 1; n <= kBlocks; ++n) {
    // A controller change in the second half of every host block, for the first instance
    // only (a note would sound in the unit).
    first->host->queueMidi(0xb0, 7, 100, kUnitFrames + 7);
    RunBlock({first, second}, kHostFrames, &unit, static_cast<std::uint64_t>(n * kSpan));
  }
  for (const LoadedPlugin* plugin : {first, second}) {
    for (std::size_t block = 0; block < kDelayBlocks; ++block)
      EXPECT_EQ(plugin->outLeft[block], std::vector<float>(kHostFrames, 0.0f)) << "block " << block;
    ExpectNegatedEcho(*plugin, kDelayBlocks, kDelayBlocks);
  }
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  EXPECT_FALSE(first->Instance()->getBufferSizeMismatch());

  // Every unit block is asked for once, after both instances sent their part of it, in
  // order, for 4096 frames of both channels; its audio carries its own place in time.
  const auto received = unit.Streaming().Recording().Received();
  std::map<std::uint32_t, int> audioBefore;  // per sequence, AUDI datagrams seen before its request
  std::vector<std::uint32_t> asked;
  for (const auto& datagram : received) {
    if (datagram.audio) {
      const auto& audio = *datagram.audio;
      EXPECT_EQ(audio.frames, kUnitFrames);
      ++audioBefore[audio.head.sequence];
    } else if (datagram.request) {
      const auto& request = *datagram.request;
      EXPECT_EQ(request.frames, kUnitFrames);
      EXPECT_EQ(request.Channels(), (std::vector<unsigned>{0, 1}));
      EXPECT_EQ(audioBefore[request.head.sequence], 2) << "sequence " << request.head.sequence;
      asked.push_back(request.head.sequence);
    }
  }
  ASSERT_EQ(asked.size(), static_cast<std::size_t>(kBlocks * kSpan));
  for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], asked[0] + i);

  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(2 * kBlocks * kSpan));
  for (const auto& datagram : audio) {
    const auto& sent = *datagram.audio;
    if (sent.channel != 0) continue;
    const std::uint32_t part = sent.head.sequence - asked[0];
    EXPECT_EQ(sent.head.time.samplePos, static_cast<double>(part) * kUnitFrames) << "sequence " << sent.head.sequence;
    // The unit's own codec reads the host's samples at their place in the host block.
    const std::size_t hostBlock = part / kSpan;
    const std::size_t offset = (part % kSpan) * kUnitFrames;
    EXPECT_EQ(sent.Sample(0, 5), first->inLeft[hostBlock][offset + 5]);
    EXPECT_EQ(sent.Sample(1, kUnitFrames - 1), first->inRight[hostBlock][offset + kUnitFrames - 1]);
  }

  // The note goes with the second unit block of its host block, at its frame there.
  const auto midi = unit.Streaming().Recording().Received(DatagramKind::Midi);
  ASSERT_EQ(midi.size(), static_cast<std::size_t>(kBlocks));
  for (std::size_t i = 0; i < midi.size(); ++i) {
    const auto& notes = *midi[i].midi;
    EXPECT_EQ(notes.head.sequence, asked[0] + kSpan * i + 1);
    ASSERT_EQ(notes.events.size(), 1u);
    EXPECT_EQ(notes.events[0].deltaFrames, 7);
    EXPECT_EQ(notes.head.time.samplePos, static_cast<double>(kHostFrames * i + kUnitFrames));
  }
}

// A call shorter than the one announced (a file's last block) is collected into the host
// block it begins: nothing goes out for it yet, it plays the start of the block sent the
// delay earlier, and the delay stays.
TEST_F(PluginLargeBlocks, AShortCallIsCollectedAndTheDelayStays) {
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, At44k(kHostFrames));
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  for (int n = 1; n <= 6; ++n) RunBlock({plugin}, kHostFrames, &unit, static_cast<std::uint64_t>(n * kSpan));
  ExpectNegatedEcho(*plugin, kDelayBlocks, kDelayBlocks);
  RunBlock({plugin}, 1000, &unit, 6 * kSpan);
  EXPECT_EQ(plugin->host->effect()->initialDelay, kDelay);
  EXPECT_EQ(unit.Streaming().Recording().Received(DatagramKind::Audio).size(), static_cast<std::size_t>(6 * kSpan));
  const std::vector<float>& played = plugin->outLeft.back();
  ASSERT_EQ(played.size(), 1000u);
  const std::vector<float>& source = plugin->inLeft[plugin->inLeft.size() - 1 - kDelayBlocks];
  for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], -source[i]) << "frame " << i;
}

// A host block that does not divide into equal datagrams goes out as parts whose last is
// padded; each host block plays whole, at a delay of whole host blocks.
TEST_F(PluginLargeBlocks, APaddedSplitBlockPlaysWithoutGapsAtItsDelay) {
  constexpr int kOddFrames = 16381;  // three parts of 5461, two frames of padding
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, At44k(kOddFrames));
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  const VstInt32 delay = plugin->host->effect()->initialDelay;
  ASSERT_EQ(delay % kOddFrames, 0);
  const auto delayBlocks = static_cast<std::size_t>(delay / kOddFrames);
  for (int n = 1; n <= 8; ++n) RunBlock({plugin}, kOddFrames, &unit, static_cast<std::uint64_t>(n * 3));
  ExpectNegatedEcho(*plugin, delayBlocks, delayBlocks);
  EXPECT_EQ(plugin->host->effect()->initialDelay, delay);
  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), 24u);
  EXPECT_EQ(audio[2].audio->frames, 5461);
  EXPECT_EQ(audio[2].audio->Sample(0, 5458), plugin->inLeft[0][16380]);
  EXPECT_EQ(audio[2].audio->Sample(0, 5459), 0.0f) << "padding";
}

// Past what the unit's wire can carry (8 datagrams a block), the plug-in plays silence,
// sends nothing, reports no delay and lights the buffer-size light.
TEST_F(PluginLargeBlocks, ABlockTooLargeToStreamIsSilentAndSaysSo) {
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, At44k(QuorvinClient::kMaxStreamedHostFrames + 1));
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  EXPECT_TRUE(plugin->Instance()->getBufferSizeMismatch());
  // It plays no echo, so it tells the host of no delay.
  EXPECT_EQ(plugin->host->effect()->initialDelay, 0);
  for (int n = 0; n < 3; ++n) RunBlock({plugin}, QuorvinClient::kMaxStreamedHostFrames + 1);
  EXPECT_TRUE(unit.Streaming().Recording().Received(DatagramKind::Audio).empty());
  for (const auto& block : plugin->outLeft) EXPECT_EQ(block, std::vector<float>(block.size(), 0.0f));
}

}  // namespace
}  // namespace e2e
