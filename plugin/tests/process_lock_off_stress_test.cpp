// Several instances on two audio threads with the processing lock switched off, while
// the GUI thread keeps changing their block sizes: every audio thread files the unit's
// replies into every instance's receive ring, so a ring must never be swapped or freed
// under a filing audio thread.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioThreads.h"
#include "ProcessSwitches.h"
#include "Quorvin.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "vst/PluginEntry.h"

namespace {

constexpr int kInstances = 8;
constexpr int kAudioThreads = 2;
constexpr int kSizeChanges = 2000;
constexpr std::chrono::microseconds kCyclePeriod{2000};
constexpr std::array<VstInt32, 5> kBlockSizes = {256, 64, 1024, 128, 512};
constexpr VstInt32 kLargestBlock = 1024;

// The host's clock moves between cycles only, so the audio threads only read it.
VstTimeInfo g_cycleTime{};

VstIntPtr StressHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&g_cycleTime);
    case audioMasterGetProductString:
      std::strncpy(static_cast<char*>(ptr), "pelorin-stress", kVstMaxProductStrLen);
      return 1;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}

// What the host keeps of one instance: the block size it set, and the lock it holds
// while it reconfigures the instance, which the audio thread skips meanwhile (a host
// never processes an instance between suspend and resume).
struct HostedInstance {
  std::unique_ptr<Quorvin> plugin;
  std::mutex reconfiguring;
  std::atomic<VstInt32> blockSize{0};
};

class ProcessLockOffStressTest : public testing::Test {
 protected:
  void SetUp() override {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
    ::setenv("QUORVIN_DISABLE_PROCESS_LOCK", "1", 1);
  }

  void TearDown() override {
    ::unsetenv("QUORVIN_DISABLE_PROCESS_LOCK");
    // The switch is the module's: later cases in this process start with it on.
    Switches().processLock = true;
  }

  std::unique_ptr<simunit::SimUnit> unit_;
};

TEST_F(ProcessLockOffStressTest, RingsChangeSafelyWhileOtherAudioThreadsFileIntoThem) {
  std::array<HostedInstance, kInstances> hosted;
  for (int i = 0; i < kInstances; ++i) {
    auto plugin = std::make_unique<Quorvin>(&StressHost);
    ASSERT_FALSE(constructionFailed());
    plugin->setSampleRate(static_cast<float>(quorvintest::kSampleRate));
    plugin->setManualAddress(unit_->AddressValue());
    plugin->selectUnit(-1);
    plugin->setRouting(i % 2);
    plugin->setBlockSize(kBlockSizes[0]);
    plugin->resume();
    hosted[static_cast<std::size_t>(i)].blockSize = kBlockSizes[0];
    hosted[static_cast<std::size_t>(i)].plugin = std::move(plugin);
  }
  ASSERT_FALSE(Switches().processLock.load());

  // A host with a parallel process graph: each cycle runs every instance's block on
  // one of the audio threads, in an order that changes from cycle to cycle.
  g_cycleTime = VstTimeInfo{};
  g_cycleTime.sampleRate = quorvintest::kSampleRate;
  std::atomic<bool> stop{false};
  std::atomic<int> cycles{0};
  std::thread driver([&] {
    vsthost::AudioThreads threads(kAudioThreads);
    std::array<std::vector<float>, kInstances> in, out0, out1;
    for (int i = 0; i < kInstances; ++i) {
      in[static_cast<std::size_t>(i)].assign(kLargestBlock, 0.25f);
      out0[static_cast<std::size_t>(i)].assign(kLargestBlock, 0.0f);
      out1[static_cast<std::size_t>(i)].assign(kLargestBlock, 0.0f);
    }
    const std::function<void(std::size_t)> block = [&](std::size_t i) {
      HostedInstance& instance = hosted[i];
      // A host skips an instance it is reconfiguring.
      std::unique_lock held(instance.reconfiguring, std::try_to_lock);
      if (!held) return;
      float* inputs[2] = {in[i].data(), in[i].data()};
      float* outputs[2] = {out0[i].data(), out1[i].data()};
      instance.plugin->processReplacing(inputs, outputs, instance.blockSize.load());
    };
    while (!stop.load()) {
      // The host's audio clock, fast enough to stress and slow enough for the unit's
      // answers to come back within the receive ring's reach.
      std::this_thread::sleep_for(kCyclePeriod);
      threads.runCycle(kInstances, block);
      g_cycleTime.samplePos += 256;
      g_cycleTime.nanoSeconds += 256 * 1e9 / quorvintest::kSampleRate;
      ++cycles;
    }
  });

  EXPECT_TRUE(quorvintest::WaitUntil([&] { return cycles.load() > 0; }));
  for (int change = 0; change < kSizeChanges; ++change) {
    HostedInstance& instance = hosted[static_cast<std::size_t>(change % kInstances)];
    const VstInt32 size = kBlockSizes[static_cast<std::size_t>(change / kInstances + 1) % kBlockSizes.size()];
    {
      std::lock_guard held(instance.reconfiguring);
      instance.plugin->suspend();
      instance.plugin->setBlockSize(size);
      instance.plugin->resume();
      instance.blockSize = size;
    }
    // About one change per cycle, so that the replies of many cycles meet them.
    if (change % 2 == 1) {
      const int seen = cycles.load();
      quorvintest::WaitUntil([&] { return cycles.load() != seen; });
    }
  }
  // Some cycles more, so that replies also meet the last sizes.
  const int after = cycles.load() + 100;
  const bool ran = quorvintest::WaitUntil([&] { return cycles.load() >= after; });
  stop = true;
  driver.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest).empty());
}

}  // namespace
