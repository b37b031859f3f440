// Every trace switched on, the processing lock switched off, several instances on two
// audio threads: the traces' shared counters and samples are met by both threads at
// once, and the dropout trace reads receive rings that any instance's receive may be
// filing into.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioThreads.h"
#include "ProcessSwitches.h"
#include "Quorvin.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "vst/PluginEntry.h"

namespace {

constexpr int kTracedInstances = 6;
constexpr int kTracedCycles = 250;  // more than two rounds of the traces' 101-block cycle
constexpr VstInt32 kTracedFrames = 128;
constexpr const char* kTraceSwitches[] = {"QUORVIN_TRACE_DROPOUTS", "QUORVIN_TRACE_TIMEINFO", "QUORVIN_TRACE_TIMING",
                                          "QUORVIN_TRACE_MIDI", "QUORVIN_TRACE_LEVELS"};

// Moves between cycles only, so the audio threads only read it.
VstTimeInfo g_tracedCycleTime{};

VstIntPtr TracedHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&g_tracedCycleTime);
    case audioMasterGetProductString:
      std::strncpy(static_cast<char*>(ptr), "pelorin-traces", kVstMaxProductStrLen);
      return 1;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}

class TracesLockOffStressTest : public testing::Test {
 protected:
  void SetUp() override {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
    ::setenv("QUORVIN_DISABLE_PROCESS_LOCK", "1", 1);
    for (const char* name : kTraceSwitches) ::setenv(name, "1", 1);
  }

  void TearDown() override {
    ::unsetenv("QUORVIN_DISABLE_PROCESS_LOCK");
    for (const char* name : kTraceSwitches) ::unsetenv(name);
    // The switches are the module's: later cases in this process start with them as built.
    ProcessSwitches& on = Switches();
    on.processLock = true;
    on.traceDropouts = on.traceTimeInfo = on.traceTiming = on.traceMidi = on.traceLevels = false;
  }

  std::unique_ptr<simunit::SimUnit> unit_;
};

TEST_F(TracesLockOffStressTest, TracesOfInstancesOnSeveralAudioThreadsShareNothingUnordered) {
  std::array<std::unique_ptr<Quorvin>, kTracedInstances> plugins;
  for (int i = 0; i < kTracedInstances; ++i) {
    auto plugin = std::make_unique<Quorvin>(&TracedHost);
    ASSERT_FALSE(constructionFailed());
    plugin->setSampleRate(static_cast<float>(quorvintest::kSampleRate));
    plugin->setManualAddress(unit_->AddressValue());
    plugin->selectUnit(-1);
    plugin->setRouting(i);
    plugin->setBlockSize(kTracedFrames);
    plugin->resume();
    plugins[static_cast<std::size_t>(i)] = std::move(plugin);
  }
  ASSERT_FALSE(Switches().processLock.load());
  ASSERT_TRUE(Switches().traceDropouts.load() && Switches().traceTiming.load() && Switches().traceLevels.load());

  g_tracedCycleTime.sampleRate = quorvintest::kSampleRate;
  std::vector<float> in(kTracedFrames, 0.5f);
  std::array<std::array<std::vector<float>, 2>, kTracedInstances> out;
  for (auto& channels : out) {
    for (auto& channel : channels) channel.assign(kTracedFrames, 0.0f);
  }
  VstEvents noEvents{};
  const std::function<void(std::size_t)> block = [&](std::size_t i) {
    plugins[i]->processEvents(&noEvents);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out[i][0].data(), out[i][1].data()};
    plugins[i]->processReplacing(inputs, outputs, kTracedFrames);
  };
  vsthost::AudioThreads threads(2);
  for (int cycle = 0; cycle < kTracedCycles; ++cycle) {
    threads.runCycle(kTracedInstances, block);
    g_tracedCycleTime.samplePos += kTracedFrames;
    g_tracedCycleTime.nanoSeconds += kTracedFrames * 1e9 / quorvintest::kSampleRate;
    // Lock-step with the unit, so that its answers reach the rings between cycles.
    ASSERT_TRUE(unit_->WaitAnswered(plugins[0]->getBufferCount(), quorvintest::kWait)) << cycle;
  }
  // The dropout trace's lines are written on the GUI side.
  for (auto& plugin : plugins) plugin->runIdleTick();
  EXPECT_TRUE(plugins[0]->connected());
}

}  // namespace
