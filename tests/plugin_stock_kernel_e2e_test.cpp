// The plug-in on a stock kernel: Debian's default net.core.rmem_max and wmem_max (212992
// bytes) let no socket of an unprivileged process hold a host block of the replies of
// 16 channels at 4096 frames (16 datagrams of 32884 bytes), nor queue their audio. The
// test caps the plug-ins' socket buffers there, whatever the machine allows, and every
// instance plays every block.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "sim/UnitCounters.h"
#include "testing/ReceiveBufferCap.h"
#include "testing/SendBufferCap.h"

namespace e2e {
namespace {

constexpr int kDefaultReceiveBufferMax = 212992;
constexpr int kDefaultSendBufferMax = 212992;
constexpr int kFrames = 4096;
constexpr int kStockKernelInstances = 16;
constexpr std::size_t kLatency = 8;
constexpr std::chrono::milliseconds kReplyWait{60000};

class PluginStockKernel : public PluginHarness {
 protected:
  void TearDown() override {
    PluginHarness::TearDown();
    QuorvinClientTesting::SetReceiveBufferCap(0);
    QuorvinClientTesting::SetSendBufferCap(0);
  }
};

TEST_F(PluginStockKernel, SixteenInstancesAt4096FramesOnOneUnitPlayEveryBlock) {
  QuorvinClientTesting::SetReceiveBufferCap(kDefaultReceiveBufferMax);
  QuorvinClientTesting::SetSendBufferCap(kDefaultSendBufferMax);
  simunit::SimUnit& unit = StartUnit();
  vsthost::HostSettings settings;
  settings.blockSize = kFrames;
  std::vector<LoadedPlugin*> plugins;
  for (int channel = 0; channel < kStockKernelInstances; ++channel) {
    plugins.push_back(LoadOn(unit, static_cast<std::uint8_t>(channel), settings));
    ASSERT_TRUE(plugins.back());
  }
  for (LoadedPlugin* plugin : plugins) plugin->host->resume();

  constexpr int kBlocks = 16;
  for (int n = 1; n <= kBlocks; ++n) {
    RunBlock(plugins, kFrames);
    // The block's replies all wait in the plug-ins' sockets before the next block
    // drains them.
    ASSERT_TRUE(unit.Streaming().Recording().WaitCounted(
        &simunit::UnitCounters::audioSent, static_cast<std::uint64_t>(n * kStockKernelInstances), kReplyWait));
  }
  for (const LoadedPlugin* plugin : plugins) ExpectNegatedEcho(*plugin, kLatency, kLatency);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  for (const LoadedPlugin* plugin : plugins) EXPECT_FALSE(plugin->Instance()->getBufferSizeMismatch());

  // Each block's requests, after its audio, ask for every channel once between them.
  std::map<std::uint32_t, int> audioBefore;
  std::map<std::uint32_t, std::multiset<unsigned>> asked;
  for (const auto& datagram : unit.Streaming().Recording().Received()) {
    if (datagram.audio) ++audioBefore[datagram.audio->head.sequence];
    if (!datagram.request) continue;
    const std::uint32_t sequence = datagram.request->head.sequence;
    EXPECT_EQ(audioBefore[sequence], kStockKernelInstances) << "a request before its block's audio, block " << sequence;
    for (unsigned channel : datagram.request->Channels()) asked[sequence].insert(channel);
  }
  ASSERT_EQ(asked.size(), static_cast<std::size_t>(kBlocks));
  std::multiset<unsigned> every;
  for (unsigned channel = 0; channel < kStockKernelInstances; ++channel) every.insert(channel);
  for (const auto& [sequence, channels] : asked) EXPECT_EQ(channels, every) << "block " << sequence;
}

}  // namespace
}  // namespace e2e
