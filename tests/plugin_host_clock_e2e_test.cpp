// The streaming plug-in in a host whose clock gives every time query a fresh value,
// even within one block, with its instances run on several audio threads: the
// shared block counter still moves once per host block, so every block of every
// instance is requested once and played back sample-exact, transport playing or not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioThreads.h"
#include "PluginHarness.h"
#include "QuorvinInstance.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

constexpr int kClockFrames = 256;
constexpr std::size_t kClockLatency = 8;
constexpr int kInstances = 16;
constexpr std::size_t kThreads = 4;
constexpr std::uint64_t kClockBlocks = 40;

class PluginHostClock : public PluginHarness, public testing::WithParamInterface<bool> {};

TEST_P(PluginHostClock, SixteenInstancesOnSeveralThreadsShareOneCounterStepPerBlock) {
  const bool playing = GetParam();
  simunit::SimUnit& unit = StartUnit();
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = kClockFrames;
  auto clock = std::make_shared<vsthost::FreshClock>();
  vsthost::AudioThreads threads(kThreads);
  std::vector<unsigned> everyChannel;
  for (unsigned channel = 0; channel < kInstances; ++channel) everyChannel.push_back(channel);

  // The session is opened, played, closed and opened again in the same process.
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session == 0 ? "first session" : "reopened session");
    std::vector<LoadedPlugin*> plugins;
    for (int channel = 0; channel < kInstances; ++channel) {
      LoadedPlugin* plugin = LoadOn(unit, static_cast<std::uint8_t>(channel), settings);
      ASSERT_TRUE(plugin);
      vsthost::HostTime& time = plugin->host->time();
      time.setMode(playing ? vsthost::TimeMode::AdvancingNanosPerCall : vsthost::TimeMode::NanosPerCall);
      time.setPlaying(playing);
      time.shareClock(clock);
      plugin->host->resume();
      plugins.push_back(plugin);
    }
    const std::uint64_t answeredBefore = unit.Streaming().Recording().Counters().answered;
    for (std::uint64_t cycle = 1; cycle <= kClockBlocks; ++cycle) {
      threads.runCycle(plugins.size(), [&](std::size_t index) { plugins[index]->Process(kClockFrames); });
      WaitAnswered(unit, answeredBefore + cycle);
      ASSERT_EQ(unit.Streaming().Recording().Counters().answered, answeredBefore + cycle) << "host block " << cycle;
    }

    // One request per host block, for every channel, with consecutive block numbers.
    auto requests = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
    ASSERT_GE(requests.size(), static_cast<std::size_t>(kClockBlocks));
    requests.erase(requests.begin(), requests.end() - static_cast<std::ptrdiff_t>(kClockBlocks));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].request->Channels(), everyChannel) << "request " << i;
      EXPECT_EQ(requests[i].request->head.sequence, requests[0].request->head.sequence + i) << "request " << i;
    }
    for (LoadedPlugin* plugin : plugins) {
      EXPECT_EQ(plugin->Instance()->getBufferCount(), requests.back().request->head.sequence);
      ExpectNegatedEcho(*plugin, kClockLatency, kClockLatency);
      plugin->host->unload();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transport, PluginHostClock, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Playing" : "Stopped"; });

}  // namespace
}  // namespace e2e
