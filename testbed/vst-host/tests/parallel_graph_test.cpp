// The paced parallel process graph with the gain test plug-in: which blocks it runs,
// the MIDI it queues, the transport of a skipped instance, the audio clock with its
// stalls and bursts, and the waits for a lagging unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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
  plan.calls = CallPattern(kFrames);
  plan.notes = ParallelGraph::EveryCallNote{60, 5, 9};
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
  const auto report = graph.run([&](const ParallelGraph::Call& call) {
    const std::size_t instance = call.instance;
    const std::uint64_t cycle = call.cycle;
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
  plan.calls = CallPattern(kFrames);
  plan.awaitUnit = [](std::uint64_t cycle) {
    return cycle == 20 ? ParallelGraph::UnitWait::GaveUp : ParallelGraph::UnitWait::NotNeeded;
  };
  std::vector<std::vector<int>> runs(3, std::vector<int>(50, 0));
  ParallelGraph graph(Hosts(), plan);
  const auto report = graph.run([&](const ParallelGraph::Call& call) { ++runs[call.instance][call.cycle]; });
  EXPECT_TRUE(report.gaveUp);
  EXPECT_EQ(report.cycles, 20u);
  for (std::size_t instance = 0; instance < 3; ++instance)
    for (std::uint64_t cycle = 0; cycle < 50; ++cycle)
      EXPECT_EQ(runs[instance][cycle], cycle < 20 ? 1 : 0) << "instance " << instance << " cycle " << cycle;
}

// The transport's position at a place in the stream, with a loop from 300 to 1000.
double LoopedPosition(std::uint64_t timeline) {
  if (timeline < 1000) return static_cast<double>(timeline);
  return 300.0 + static_cast<double>((timeline - 1000) % 700);
}

// One audio thread: the calls of a cycle come one after another, in the cycle's order.
TEST_F(ParallelGraphTest, CutsCyclesIntoCallsAsThePatternAndTheLoopSayAndIdlesBetweenCycles) {
  ParallelGraph::Plan plan;
  plan.cycles = 30;
  plan.calls = CallPattern(256).varying(64, 3).split({100}, 1).shuffled(7);
  plan.loop = ParallelGraph::Loop{300.0, 1000.0};
  plan.notes = ParallelGraph::EveryCallNote{60, 80, 120};
  plan.skip = ParallelGraph::Skip{.instance = 2, .from = 3, .to = 6, .returnsRoundingStepOff = true};
  plan.idleEvery = 512;
  const int idles = Trace().idleCalls;
  const std::vector<VstHost*> hosts = Hosts();
  ParallelGraph graph(hosts, plan);
  std::vector<ParallelGraph::Call> calls;
  std::vector<double> positions;
  const auto report = graph.run([&](const ParallelGraph::Call& call) {
    calls.push_back(call);
    positions.push_back(hosts[call.instance]->time().query(kRate)->samplePos);
    std::vector<std::vector<float>> outputs;
    const std::vector<float> input(static_cast<std::size_t>(call.frames), 0.5f);
    hosts[call.instance]->processBlock({input.data(), input.data()}, outputs, call.frames);
  });
  ASSERT_EQ(report.cycles, 30u);

  // Per cycle and instance: the frames, the places where a call ended, the order of the instances.
  std::map<std::pair<std::uint64_t, std::size_t>, VstInt32> framesOf;
  std::map<std::pair<std::uint64_t, std::size_t>, std::set<std::uint64_t>> endsOf;
  std::map<std::uint64_t, std::vector<std::size_t>> orderOf;
  std::uint64_t cycleStart = 0, next = 0;
  std::set<VstInt32> sizes;
  std::size_t wraps = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const ParallelGraph::Call& call = calls[i];
    auto& order = orderOf[call.cycle];
    if (order.empty() || order.back() != call.instance) {
      if (order.empty() && call.cycle > 0) cycleStart = next;
      order.push_back(call.instance);
      EXPECT_EQ(call.timeline, cycleStart) << "a cycle's calls of an instance start at the cycle's place";
    }
    framesOf[{call.cycle, call.instance}] += call.frames;
    endsOf[{call.cycle, call.instance}].insert(call.timeline + static_cast<std::uint64_t>(call.frames) - cycleStart);
    next = std::max(next, call.timeline + static_cast<std::uint64_t>(call.frames));
    // No call runs past the loop's end; the part after a wrap starts from the loop's start.
    double expected = LoopedPosition(call.timeline);
    if (call.instance == 2 && call.cycle >= 6)
      expected = std::nextafter(expected, std::numeric_limits<double>::infinity());
    EXPECT_EQ(positions[i], expected) << "instance " << call.instance << " at " << call.timeline;
    if (LoopedPosition(call.timeline) < 1000.0) {
      EXPECT_LE(LoopedPosition(call.timeline) + call.frames, 1000.0);
    }
    wraps += call.timeline > 0 && LoopedPosition(call.timeline) == 300.0;
    ASSERT_TRUE(call.note);
    EXPECT_EQ(call.note->on, std::min(80, call.frames - 1));
    EXPECT_EQ(call.note->off, std::min(120, call.frames - 1));
  }
  EXPECT_GE(wraps, 3u * 3u);
  std::uint64_t timeline = 0, idledAt = 0;
  int expectedIdles = 0;
  std::set<std::vector<std::size_t>> orders;
  for (std::uint64_t cycle = 0; cycle < 30; ++cycle) {
    const VstInt32 frames = framesOf[{cycle, 0}];
    EXPECT_GE(frames, 64);
    EXPECT_LE(frames, 256);
    sizes.insert(frames);
    EXPECT_EQ((framesOf[{cycle, 1}]), frames) << "cycle " << cycle;
    std::set<std::uint64_t> split = endsOf[{cycle, 0}];
    if (frames > 100) split.insert(100);
    EXPECT_EQ((endsOf[{cycle, 1}]), split) << "instance 1 is cut at 100 too, cycle " << cycle;
    const bool away = cycle >= 3 && cycle < 6;
    EXPECT_EQ((framesOf.count({cycle, 2})), away ? 0u : 1u) << "cycle " << cycle;
    if (!away) {
      EXPECT_EQ((endsOf[{cycle, 2}]), (endsOf[{cycle, 0}])) << "cycle " << cycle;
      orders.insert(orderOf[cycle]);
    }
    if (cycle > 0 && timeline - idledAt >= 512) {
      ++expectedIdles;
      idledAt = timeline;
    }
    timeline += static_cast<std::uint64_t>(frames);
  }
  EXPECT_EQ(report.frames, timeline);
  EXPECT_GE(sizes.size(), 10u) << "the cycles' sizes vary";
  EXPECT_GE(orders.size(), 3u) << "the instances start in orders that change";
  EXPECT_EQ(Trace().idleCalls - idles, 3 * expectedIdles);
}

// A host whose period hiccups once, and a loop left while playing: the transport plays on.
TEST_F(ParallelGraphTest, ALoopLeftPlaysOnAndAnOddCycleComesInOneCallForEveryInstance) {
  ParallelGraph::Plan plan;
  plan.cycles = 12;
  plan.calls = CallPattern(256).split({128}, 0).once(6, 300);
  plan.loop = ParallelGraph::Loop{.start = 300.0, .end = 400.0, .leftAt = 4};
  const std::vector<VstHost*> hosts = Hosts();
  ParallelGraph graph(hosts, plan);
  std::map<std::pair<std::uint64_t, std::size_t>, std::vector<VstInt32>> callsOf;
  std::map<std::uint64_t, double> startOf;
  std::map<std::uint64_t, bool> loopingIn;
  const auto report = graph.run([&](const ParallelGraph::Call& call) {
    const VstTimeInfo* time = hosts[call.instance]->time().query(kRate);
    callsOf[{call.cycle, call.instance}].push_back(call.frames);
    if (call.instance == 1 && !startOf.count(call.cycle)) startOf[call.cycle] = time->samplePos;
    if (call.instance == 1) loopingIn[call.cycle] = (time->flags & kVstTransportCycleActive) != 0;
    std::vector<std::vector<float>> outputs;
    const std::vector<float> input(static_cast<std::size_t>(call.frames), 0.5f);
    hosts[call.instance]->processBlock({input.data(), input.data()}, outputs, call.frames);
  });
  ASSERT_EQ(report.cycles, 12u);
  EXPECT_EQ(report.frames, 11u * 256u + 300u);
  for (std::size_t instance = 0; instance < 3; ++instance) {
    EXPECT_EQ((callsOf[{6, instance}]), std::vector<VstInt32>{300}) << "instance " << instance;
  }
  EXPECT_EQ((callsOf[{7, 0}]), (std::vector<VstInt32>{128, 128}));
  EXPECT_TRUE(loopingIn[3]);
  for (std::uint64_t cycle = 4; cycle < 12; ++cycle) {
    EXPECT_FALSE(loopingIn[cycle]) << "cycle " << cycle;
    EXPECT_EQ((callsOf[{cycle, 1}].size()), 1u) << "no wrap cuts cycle " << cycle;
  }
  EXPECT_EQ(startOf[5], startOf[4] + 256.0) << "the transport plays on from where the loop left it";
  EXPECT_EQ(startOf[7], startOf[6] + 300.0);
}

// A host that stalls once, one that runs its cycles in bursts, both, one whose first call
// came late, and one whose device clock began before its first call: every cycle is due
// where the audio clock puts it from the first call (a burst's cycles where its first is;
// the clock's start, where it began before), the stall moves no deadline, nothing starts
// before it is due and the stalled cycle not before the stall ends.
TEST_F(ParallelGraphTest, AStallMovesNoDeadlineAndABurstIsDueWhenItsFirstCycleIs) {
  using namespace std::chrono_literals;
  struct Row {
    std::uint64_t burst;
    std::optional<ParallelGraph::Stall> stall;
    std::chrono::milliseconds lateStart{0};
    std::chrono::milliseconds firstCallLate{0};
  };
  const Row rows[] = {{1, ParallelGraph::Stall{5, 30ms}},
                      {4, std::nullopt},
                      {4, ParallelGraph::Stall{6, 30ms}},
                      {1, std::nullopt, 30ms},
                      {4, std::nullopt, 0ms, 30ms}};
  for (const Row& row : rows) {
    SCOPED_TRACE("bursts of " + std::to_string(row.burst) + (row.stall ? ", a stall" : "") +
                 (row.lateStart.count() > 0 ? ", a late first call" : "") +
                 (row.firstCallLate.count() > 0 ? ", a first call after the clock began" : ""));
    constexpr std::uint64_t kCycles = 16;
    ParallelGraph::Plan plan;
    plan.threads = 2;
    plan.cycles = kCycles;
    plan.calls = CallPattern(kFrames);
    plan.burst = row.burst;
    if (row.stall) plan.stalls.push_back(*row.stall);
    plan.firstCallLate = row.firstCallLate;
    std::vector<Clock::time_point> started(kCycles);
    std::vector<std::uint64_t> announced;
    plan.atCycle = [&](std::uint64_t cycle) {
      announced.push_back(cycle);
      // Held up before its first call, as a busy machine wakes an audio thread late.
      if (cycle == 0) std::this_thread::sleep_for(row.lateStart);
      started[cycle] = Clock::now();
    };
    std::mutex mutex;
    std::vector<std::set<Clock::rep>> dueOf(kCycles);
    ParallelGraph graph(Hosts(), plan);
    const auto report = graph.run([&](const ParallelGraph::Call& call) {
      std::lock_guard lock(mutex);
      dueOf[call.cycle].insert(call.due.time_since_epoch().count());
    });
    ASSERT_EQ(report.cycles, kCycles);
    std::vector<std::uint64_t> inOrder(kCycles);
    for (std::uint64_t cycle = 0; cycle < kCycles; ++cycle) inOrder[cycle] = cycle;
    EXPECT_EQ(announced, inOrder) << "atCycle once a cycle, in order";
    if (row.stall || row.firstCallLate.count() > 0) {
      EXPECT_GE(report.lateCycles, 1u);
    }
    // A host sleeps before a burst or a stalled cycle, never elsewhere, and never before its
    // first cycle.
    if (report.firstSleptFor) {
      EXPECT_GT(*report.firstSleptFor, 0u);
      EXPECT_TRUE(*report.firstSleptFor % row.burst == 0 || (row.stall && row.stall->cycle == *report.firstSleptFor))
          << "first slept for cycle " << *report.firstSleptFor;
    }
    const Clock::time_point first{Clock::duration(*dueOf[0].begin())};
    for (std::uint64_t cycle = 0; cycle < kCycles; ++cycle) {
      ASSERT_EQ(dueOf[cycle].size(), 1u) << "every call of cycle " << cycle << " has its due time";
      const Clock::time_point due{Clock::duration(*dueOf[cycle].begin())};
      const std::uint64_t burstStart = cycle - cycle % row.burst;
      const auto expected = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(burstStart * kFrames) / static_cast<double>(kRate)));
      EXPECT_EQ(due - first, expected) << "cycle " << cycle;
      if (cycle == 0) {
        EXPECT_GE(due + row.firstCallLate, started[cycle])
            << "the schedule counts from the first call, however late it came";
      } else {
        EXPECT_GE(started[cycle], due) << "cycle " << cycle;
      }
      if (row.stall && row.stall->cycle == cycle) {
        EXPECT_GE(started[cycle] - due, row.stall->length);
      }
    }
  }
}

}  // namespace
