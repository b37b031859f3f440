// The paced parallel process graph with the gain test plug-in: which blocks it runs,
// the MIDI it queues, the transport of a skipped instance, the audio clock and the
// waits for a lagging unit.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ParallelGraph.h"
#include "TestPluginTrace.h"
#include "VstHost.h"
#include "test_support.h"

namespace {

using namespace vsthost;
using Clock = std::chrono::steady_clock;

constexpr VstInt32 kFrames = 64;
constexpr float kRate = 48000.0f;

class ParallelGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kFrames;
    for (int i = 0; i < 3; ++i) {
      auto host = std::make_unique<VstHost>(settings);
      ASSERT_TRUE(host->load(testsupport::BinDir() + "/vst_gain.so")) << host->error();
      host->open();
      host->resume();
      hosts_.push_back(std::move(host));
    }
  }
  void TearDown() override {
    for (auto& host : hosts_) host->unload();
  }

  std::vector<VstHost*> Hosts() const {
    std::vector<VstHost*> hosts;
    for (const auto& host : hosts_) hosts.push_back(host.get());
    return hosts;
  }
  // One module, one trace for all three instances.
  const TestPluginTrace& Trace() {
    return *reinterpret_cast<TestPluginTrace*>(hosts_[0]->dispatch(effVendorSpecific, kTestTraceIndex));
  }

  std::vector<std::unique_ptr<VstHost>> hosts_;
};

// One audio thread, so that the plug-ins' shared trace is written by one thread at a time.
TEST_F(ParallelGraphTest, RunsEveryBlockButTheSkippedOnesOnTheAudioClockWithTheirNotes) {
  ParallelGraph::Plan plan;
  plan.cycles = 10;
  plan.frames = kFrames;
  plan.notes = ParallelGraph::EveryBlockNote{60, 5, 9};
  plan.skip = ParallelGraph::Skip{1, 3, 6};
  Clock::time_point waited;
  plan.awaitUnit = [&waited](std::uint64_t cycle) {
    if (cycle != 4) return ParallelGraph::UnitWait::NotNeeded;
    waited = Clock::now();
    return ParallelGraph::UnitWait::Waited;
  };
  const int eventBlocks = Trace().eventBlocks;
  const int mainsChanges = Trace().Count(effMainsChanged);
  const std::vector<VstHost*> hosts = Hosts();
  ParallelGraph graph(hosts, plan);
  std::set<std::pair<std::size_t, std::uint64_t>> ran;
  std::vector<Clock::time_point> started(plan.cycles);
  std::uint64_t current = plan.cycles;
  const auto period = std::chrono::duration<double>(kFrames / static_cast<double>(kRate));
  const Clock::time_point before = Clock::now();
  const auto report = graph.run([&](std::size_t instance, std::uint64_t cycle) {
    if (cycle != current) started[current = cycle] = Clock::now();
    ran.insert({instance, cycle});
    // A skipped instance's transport went on with the others'.
    EXPECT_EQ(hosts[instance]->time().query(kRate)->samplePos, static_cast<double>(cycle * kFrames))
        << "instance " << instance << " cycle " << cycle;
    std::vector<std::vector<float>> outputs;
    const std::vector<float> input(kFrames, 0.5f);
    hosts[instance]->processBlock({input.data(), input.data()}, outputs, kFrames);
  });

  EXPECT_EQ(report.cycles, 10u);
  EXPECT_EQ(report.unitWaits, 1u);
  EXPECT_FALSE(report.gaveUp);
  std::set<std::pair<std::size_t, std::uint64_t>> expected;
  for (std::uint64_t cycle = 0; cycle < 10; ++cycle)
    for (std::size_t instance = 0; instance < 3; ++instance)
      if (instance != 1 || cycle < 3 || cycle >= 6) expected.insert({instance, cycle});
  EXPECT_EQ(ran, expected);
  // Never early: before the wait counted from the start, after it from the wait.
  for (std::uint64_t cycle = 1; cycle < 4; ++cycle)
    EXPECT_GE(started[cycle] - before, cycle * period) << "cycle " << cycle;
  for (std::uint64_t cycle = 5; cycle < 10; ++cycle)
    EXPECT_GE(started[cycle] - waited, (cycle - 4) * period) << "cycle " << cycle;

  // A note on and its note off before each block run; nothing suspended the skipped one.
  const TestPluginTrace& trace = Trace();
  EXPECT_EQ(trace.eventBlocks - eventBlocks, 27);
  EXPECT_EQ(trace.Count(effMainsChanged), mainsChanges);
  const int last = trace.eventCount - 1;
  ASSERT_GE(last, 1);
  EXPECT_EQ(trace.eventBytes[last - 1][0], 0x90);
  EXPECT_EQ(trace.eventBytes[last - 1][1], 62) << "the note of instance 2";
  EXPECT_EQ(trace.eventDeltas[last - 1], 5);
  EXPECT_EQ(trace.eventBytes[last][0], 0x80);
  EXPECT_EQ(trace.eventDeltas[last], 9);
}

TEST_F(ParallelGraphTest, OnThreeThreadsRunsEachBlockOnceAndStopsWhenTheUnitGivesUp) {
  ParallelGraph::Plan plan;
  plan.threads = 3;
  plan.cycles = 50;
  plan.frames = kFrames;
  plan.awaitUnit = [](std::uint64_t cycle) {
    return cycle == 20 ? ParallelGraph::UnitWait::GaveUp : ParallelGraph::UnitWait::NotNeeded;
  };
  std::vector<std::vector<int>> runs(3, std::vector<int>(50, 0));
  ParallelGraph graph(Hosts(), plan);
  const auto report = graph.run([&](std::size_t instance, std::uint64_t cycle) { ++runs[instance][cycle]; });
  EXPECT_TRUE(report.gaveUp);
  EXPECT_EQ(report.cycles, 20u);
  for (std::size_t instance = 0; instance < 3; ++instance)
    for (std::uint64_t cycle = 0; cycle < 50; ++cycle)
      EXPECT_EQ(runs[instance][cycle], cycle < 20 ? 1 : 0) << "instance " << instance << " cycle " << cycle;
}

}  // namespace
