// The replies of many instances on several units at a block size a user will run,
// with receive buffers capped as an unprivileged process gets them on a default
// Debian system (net.core.rmem_max 212992), whatever the test machine allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "QuorvinClientObject.h"
#include "support/FakeInstance.h"
#include "support/PatchTestUnit.h"
#include "testing/QuorvinClientHooks.h"

namespace {

constexpr int kDefaultReceiveBufferMax = 212992;
constexpr int kUnits = 4;
constexpr int kChannels = 16;
constexpr int kFrames = 1024;
constexpr std::uint32_t kBlocks = 20;
constexpr std::chrono::milliseconds kSocketWait{10000};

// Registered at 1024 frames, or at 64 frames and grown to 1024 before streaming.
class UnitSockets : public testing::TestWithParam<bool> {};

TEST_P(UnitSockets, SixtyFourInstancesOnFourUnitsAt1024FramesLoseNoReply) {
  const bool grown = GetParam();
  QuorvinClientTesting::SetReceiveBufferCap(kDefaultReceiveBufferMax);
  QuorvinClient::QuorvinClient client;
  std::vector<std::unique_ptr<simunit::SimUnit>> units;
  std::vector<std::unique_ptr<FakeInstance>> instances;
  for (int u = 0; u < kUnits; ++u) {
    units.push_back(StartPatchUnit());
    ASSERT_TRUE(units.back());
    for (int channel = 0; channel < kChannels; ++channel) {
      instances.push_back(std::make_unique<FakeInstance>(units.back()->AddressValue(), channel, grown ? 64 : kFrames));
      client.AddInstance(instances.back().get());
    }
  }
  if (grown) {
    for (auto& instance : instances) {
      instance->SetBufferFrames(kFrames);
      client.InstanceChanged(instance.get());
    }
  }
  const std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.5f);
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  for (std::uint32_t block = 1; block <= kBlocks; ++block) {
    time.samplePos = static_cast<double>(block) * kFrames;
    time.nanoSeconds = time.samplePos * 1e9 / time.sampleRate;
    for (auto& instance : instances) {
      instance->bufferCount = client.NextBlock(instance.get(), time.nanoSeconds);
      ASSERT_EQ(instance->bufferCount, block);
      client.SendAudio(instance->unitAddress, static_cast<std::uint32_t>(instance->audioChannel.load()), &time,
                       left.data(), right.data(), kFrames);
      client.ReceiveAudio();
      client.RequestAudio(&time);
    }
    for (auto& unit : units) ASSERT_TRUE(unit->WaitAnswered(block, kSocketWait)) << unit->Address();
    // All replies of the block are queued or on their way: drained until each is filed.
    // A reply the kernel dropped never is; the time-out is only a safety net.
    const int slot = static_cast<int>(block % FakeInstance::kSlots);
    const auto filed = [&] {
      return std::all_of(instances.begin(), instances.end(),
                         [&](const auto& instance) { return instance->Slot(slot)->header.sequence == block; });
    };
    const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
    while (!filed() && std::chrono::steady_clock::now() < deadline) {
      client.ReceiveAudio();
      std::this_thread::yield();
    }
    for (std::size_t i = 0; i < instances.size(); ++i) {
      ASSERT_EQ(instances[i]->Slot(slot)->header.sequence, block) << "instance " << i << " lost the reply";
      ASSERT_EQ(instances[i]->Slot(slot)->frames, kFrames);
    }
  }
  EXPECT_FALSE(client.AudioDropouts());
  QuorvinClientTesting::SetReceiveBufferCap(0);
}

INSTANTIATE_TEST_SUITE_P(BlockSize, UnitSockets, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GrownAfterRegistering" : "AtRegistration"; });

}  // namespace
