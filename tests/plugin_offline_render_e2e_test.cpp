// The streaming plug-in in a host that renders offline (an export), faster than real time,
// through a unit that answers late, as one that takes its time does: told by the host's
// process level (Carla) or by nothing but its clock (Ardour, its engine freewheeling), the
// plug-in waits for each reply it plays, so every block after the latency is exact. In
// real time it never waits: a late reply is silence and a dropout, and the call returns
// while the unit still holds the reply.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "testing/ReplyWaits.h"

namespace e2e {
namespace {

// Each reply leaves the unit only once it has answered the request of the block that
// plays it, sent just before that block plays: after an offline render, which runs far
// ahead of the unit, has played it, unless it waits.
constexpr int kRepliesLate = 8;

struct OfflineRow {
  std::string name;
  VstInt32 processLevel;
  double clockSpeed;  // how much faster than real time the host's clock shows it running
  VstInt32 frames;
  std::size_t latencyBlocks;  // the delay the plug-in reports, in host blocks
  int blocks;
};

void PrintTo(const OfflineRow& row, std::ostream* out) {
  *out << row.name << ": process level " << row.processLevel << ", the clock at " << row.clockSpeed << "x, "
       << row.blocks << " blocks of " << row.frames;
}

vsthost::HostSettings HostOf(VstInt32 processLevel, VstInt32 frames) {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = frames;
  settings.processLevel = processLevel;
  return settings;
}

class PluginOfflineRender : public PluginHarness, public testing::WithParamInterface<OfflineRow> {};

TEST_P(PluginOfflineRender, EveryBlockAfterTheLatencyIsExactThroughAUnitThatAnswersLate) {
  const OfflineRow& row = GetParam();
  simunit::SimUnit& unit = StartUnit();
  unit.Streaming().AddFault({.kind = simunit::FaultKind::Delay, .amount = kRepliesLate});
  LoadedPlugin* plugin = LoadOn(unit, 0, HostOf(row.processLevel, row.frames));
  ASSERT_TRUE(plugin);
  plugin->host->time().setRenderSpeed(row.clockSpeed);
  plugin->host->resume();
  ASSERT_EQ(plugin->host->effect()->initialDelay, static_cast<VstInt32>(row.latencyBlocks) * row.frames);
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();

  // As fast as the host goes: nothing here waits for the unit.
  for (int block = 0; block < row.blocks; ++block) plugin->Process(row.frames);

  ExpectNegatedEcho(*plugin, row.latencyBlocks, row.latencyBlocks);
  // The unit was late: the plug-in waited, at most once for each block it played.
  const std::uint64_t waits = QuorvinClientTesting::ReplyWaits() - waitsBefore;
  EXPECT_GT(waits, 0u);
  EXPECT_LE(waits, static_cast<std::uint64_t>(row.blocks) * 2);
  EXPECT_GT(unit.Streaming().Recording().Counters().delayed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PluginOfflineRender,
                         testing::Values(OfflineRow{"TheHostSaysOffline", kVstProcessLevelOffline, 1.0, 1024, 8, 40},
                                         OfflineRow{"OnlyTheClockShowsIt", kVstProcessLevelUnknown, 10.0, 1024, 8, 40},
                                         OfflineRow{"BlocksSplitInTwo", kVstProcessLevelOffline, 1.0, 8192, 4, 16}),
                         [](const auto& info) { return info.param.name; });

struct RealTimeRow {
  std::string name;
  VstInt32 processLevel;
  double clockSpeed;
  vsthost::TimeMode mode;
};

void PrintTo(const RealTimeRow& row, std::ostream* out) {
  *out << row.name << ": process level " << row.processLevel << ", the clock at " << row.clockSpeed << "x";
}

class PluginRealTimeRender : public PluginHarness, public testing::WithParamInterface<RealTimeRow> {};

TEST_P(PluginRealTimeRender, ALateReplyIsSilenceAndADropoutAndNothingWaitsForIt) {
  const RealTimeRow& row = GetParam();
  constexpr int kFrames = 256;
  constexpr std::size_t kLatency = 8;
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* plugin = LoadOn(unit, 0, HostOf(row.processLevel, kFrames));
  ASSERT_TRUE(plugin);
  plugin->host->time().setMode(row.mode);
  plugin->host->time().setRenderSpeed(row.clockSpeed);
  plugin->host->resume();
  QuorvinInstance* instance = plugin->Instance();

  // In lock-step with the unit, as a device's clock paces a host; connected after 20 blocks.
  std::uint64_t answered = 0;
  for (int block = 0; block < 30; ++block) RunBlock({plugin}, kFrames, &unit, ++answered);
  ASSERT_FALSE(QuorvinClient::AudioDropouts());

  // The unit holds the next block's reply until long after the run.
  const std::uint32_t late = instance->getBufferCount() + 1;
  unit.Streaming().AddFault({.kind = simunit::FaultKind::Delay, .sequence = late, .amount = 1000});
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
  const std::size_t lateCall = plugin->outLeft.size() + kLatency;
  for (int block = 0; block < 12; ++block) RunBlock({plugin}, kFrames, &unit, ++answered);

  EXPECT_EQ(plugin->outLeft[lateCall], std::vector<float>(kFrames, 0.0f)) << "the late block plays silence";
  ExpectNegatedEcho(*plugin, 20, kLatency, {lateCall});
  EXPECT_TRUE(QuorvinClient::AudioDropouts());
  EXPECT_EQ(QuorvinClientTesting::ReplyWaits(), waitsBefore) << "a block waited in real time";
  // The calls returned while the unit still held the reply.
  EXPECT_EQ(unit.Streaming().Recording().Counters().delayed, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PluginRealTimeRender,
    testing::Values(RealTimeRow{"ARealTimeClock", kVstProcessLevelUnknown, 1.0, vsthost::TimeMode::Advancing},
                    RealTimeRow{"TheHostSaysRealTimeWhateverItsClock", kVstProcessLevelRealtime, 10.0,
                                vsthost::TimeMode::Advancing},
                    RealTimeRow{"NoTimeInformation", kVstProcessLevelUser, 1.0, vsthost::TimeMode::Null}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
