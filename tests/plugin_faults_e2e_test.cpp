// Wire faults reaching the plug-in in the testbed host: whatever the unit sends, the
// plug-in plays its own audio or silence, never writes outside the host's buffers,
// raises the dropout flag only for a real loss or repeat, and shows the unit's error
// codes on the right flags.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"

namespace e2e {
namespace {

using simunit::FaultKind;

constexpr int kFaultFrames = 128;
constexpr std::size_t kFaultLatency = 8;
// Late enough that the instance counts as connected (20 played blocks) by then.
constexpr std::uint32_t kFaultyRequest = 32;
constexpr int kFaultBlocks = 56;

vsthost::HostSettings FaultSettings() {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = kFaultFrames;
  return settings;
}

struct ReplyFaultCase {
  const char* name;
  FaultKind kind;
  int amount;
  std::size_t silentBlocks;  // blocks the fault costs
  bool dropouts;
};

void PrintTo(const ReplyFaultCase& c, std::ostream* out) { *out << c.name; }

class PluginReplyFaults : public PluginHarness, public testing::WithParamInterface<ReplyFaultCase> {};

TEST_P(PluginReplyFaults, CostAtMostTheirBlockAndRaiseTheDropoutFlagOnlyForALossOrARepeat) {
  const ReplyFaultCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 1, FaultSettings());
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  std::uint32_t first = 0;
  for (int n = 1; n <= kFaultBlocks; ++n) {
    if (n == 1) {
      plugin->Process(kFaultFrames);
      WaitAnswered(unit, 1);
      const auto requests = unit.Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
      ASSERT_EQ(requests.size(), 1u);
      first = requests[0].request->head.sequence;
      unit.Streaming().AddFault({.kind = c.kind, .sequence = first + kFaultyRequest, .amount = c.amount});
      continue;
    }
    RunBlock({plugin}, kFaultFrames, &unit, static_cast<std::uint64_t>(n));
  }
  EXPECT_EQ(CountSilentOrFail(*plugin, kFaultLatency, kFaultLatency), c.silentBlocks);
  ExpectNegatedEcho(*plugin, kFaultyRequest + kFaultLatency + 2, kFaultLatency);
  EXPECT_EQ(QuorvinClient::AudioDropouts(), c.dropouts);
}

// Replies are 116 + 8 x 128 = 1140 bytes.
INSTANTIATE_TEST_SUITE_P(Faults, PluginReplyFaults,
                         testing::Values(ReplyFaultCase{"Dropped", FaultKind::Drop, 0, 1, true},
                                         ReplyFaultCase{"Duplicated", FaultKind::Duplicate, 0, 0, true},
                                         ReplyFaultCase{"Reordered", FaultKind::Reorder, 0, 0, false},
                                         ReplyFaultCase{"LateWithinLatency", FaultKind::Delay, 5, 0, false},
                                         ReplyFaultCase{"StaleBeyondLatency", FaultKind::Delay, 9, 1, true},
                                         ReplyFaultCase{"Truncated", FaultKind::Truncate, 500, 1, true},
                                         ReplyFaultCase{"CutInsideHeader", FaultKind::Truncate, 1100, 1, true},
                                         ReplyFaultCase{"OverClaiming", FaultKind::OverClaim, 4000, 1, true},
                                         ReplyFaultCase{"OneByteDatagramAhead", FaultKind::OneByte, 0, 0, false},
                                         ReplyFaultCase{"WrongFrames", FaultKind::WrongFrames, 64, 1, false}),
                         [](const testing::TestParamInfo<ReplyFaultCase>& info) {
                           return std::string(info.param.name);
                         });

struct UnitErrorCase {
  const char* name;
  int code;
  bool bufferSize;
  bool sampleRate;
};

void PrintTo(const UnitErrorCase& c, std::ostream* out) { *out << c.name; }

class PluginUnitErrors : public PluginHarness, public testing::WithParamInterface<UnitErrorCase> {};

TEST_P(PluginUnitErrors, ShowOnTheMismatchFlagsUntilAudioArrivesAgain) {
  const UnitErrorCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, FaultSettings());
  ASSERT_TRUE(plugin);
  QuorvinInstance* instance = plugin->Instance();
  plugin->host->resume();
  std::uint64_t answered = 0;
  for (int n = 0; n < 12; ++n) RunBlock({plugin}, kFaultFrames, &unit, ++answered);
  // The error follows the block's audio. A drain before the next block goes out finds
  // both; the next block's own drain could also find that block's answer, which clears
  // the flags again.
  unit.Streaming().AddFault({.kind = FaultKind::Error, .times = 1, .amount = c.code});
  RunBlock({plugin}, kFaultFrames, &unit, ++answered);
  // Loopback may hand them over a moment after the unit sent them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    QuorvinClient::ReceiveAudio();
  } while ((instance->getBufferSizeMismatch() != c.bufferSize || instance->getSampleRateMismatch() != c.sampleRate) &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(instance->getBufferSizeMismatch(), c.bufferSize);
  EXPECT_EQ(instance->getSampleRateMismatch(), c.sampleRate);
  for (int n = 0; n < 12; ++n) RunBlock({plugin}, kFaultFrames, &unit, ++answered);
  EXPECT_FALSE(instance->getBufferSizeMismatch());
  EXPECT_FALSE(instance->getSampleRateMismatch());
  ExpectNegatedEcho(*plugin, plugin->outLeft.size() - 10, kFaultLatency);
  EXPECT_EQ(CountSilentOrFail(*plugin, kFaultLatency, kFaultLatency), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PluginUnitErrors,
    testing::Values(UnitErrorCase{"BlockSize", 1, true, false}, UnitErrorCase{"SampleRate", 2, false, true},
                    UnitErrorCase{"Both", 3, true, true}, UnitErrorCase{"Unknown", 4, false, false}),
    [](const testing::TestParamInfo<UnitErrorCase>& info) { return std::string(info.param.name); });

class PluginUnitFormat : public PluginHarness {};

TEST_F(PluginUnitFormat, UnitExpectingAnotherFormatKeepsItsFlagsUpWhileStreaming) {
  simunit::UnitConfig config;
  config.streaming.expectedBlockSize = 256;
  config.streaming.expectedSampleRate = 44100.0;
  simunit::SimUnit& unit = StartUnit(config);
  LoadedPlugin* plugin = LoadOn(unit, 0, FaultSettings());
  ASSERT_TRUE(plugin);
  plugin->host->resume();
  for (int n = 1; n <= 6; ++n) RunBlock({plugin}, kFaultFrames, &unit, static_cast<std::uint64_t>(n));
  EXPECT_TRUE(plugin->Instance()->getBufferSizeMismatch());
  EXPECT_TRUE(plugin->Instance()->getSampleRateMismatch());
}

}  // namespace
}  // namespace e2e
