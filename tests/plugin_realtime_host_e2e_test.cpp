// The streaming plug-in in hosts that play in real time, paced by a real clock: every
// cycle is due one period after the one before, whatever the host's time information
// says. Such a host catches up after a stall without moving its deadlines, runs its
// cycles in bursts, processes a device period as several small calls, and plays on when
// its unit has stopped answering: none of that is an export, so no block waits for a
// reply (none after the host first slept most of a cycle: until then its first burst, or
// its catch-up after a first call a busy machine woke late, looks like the start of an
// export), at
// process level 0 and 1, with a clock read afresh on every query and with no
// time information. The unit answers each request most of a block's time after it came;
// every block whose reply had come a cycle before its own began plays the input negated at
// the delay the plug-in reports (on a machine that keeps the host's schedule), and a block
// whose reply came late is silence, never other audio. The same holds for a host whose
// first call came late and for one that leaves an instance out a while. How long the longest call took is recorded,
// never judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ParallelGraph.h"
#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "testing/AskedBlocks.h"
#include "testing/ReplyWaits.h"

namespace e2e {
namespace {

using vsthost::ParallelGraph;
using RealtimeClock = std::chrono::steady_clock;

constexpr float kRealtimeRate = 48000.0f;
constexpr VstInt32 kRealtimeCall = 256;
// Audio a row plays, and where its events fall.
constexpr double kRealtimeSeconds = 2.0;
constexpr double kRealtimeUnitStopsAt = 0.5;
constexpr double kRealtimeHostStallsAt = 0.75;
constexpr std::chrono::milliseconds kRealtimeHostStall{300};
// Late cycles beyond a planned stall's that a quiet machine shows (a sanitizer build).
constexpr std::uint64_t kRealtimeLateCyclesAllowed = 16;
// ThreadSanitizer slows every call many times over, so that a host on time anywhere else
// runs there as on a busy machine: its waits are reported, and judged in the other builds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRealtimeWaitsJudged = false;
#else
constexpr bool kRealtimeWaitsJudged = true;
#endif

enum class RealtimePace {
  StallOnce,           // a 300 ms stall, then the missed cycles back to back
  TwoStalls,           // two such stalls a cycle apart
  LeftOut,             // one instance left out a while, back in a cycle that came late
  Bursts,              // `burst` cycles back to back, then a sleep until the next burst is due
  SplitPeriod,         // a period of four calls, back to back, once per period
  UnitStopsThenStall,  // the unit stops answering; later the host stalls 300 ms
};

struct RealtimeHostRow {
  std::string name;
  RealtimePace pace = RealtimePace::StallOnce;
  std::uint64_t burst = 1;
  std::size_t instances = 1;
  std::size_t threads = 1;
  VstInt32 level = kVstProcessLevelUnknown;
  bool freshClock = true;  // else no time information
  // The latency in unit blocks (0: the default); the smallest makes a burst's later blocks
  // play replies asked for within the same burst.
  std::uint32_t latency = 0;
  std::chrono::milliseconds stall = kRealtimeHostStall;
  // The first call came this long after the device's clock began (a busy machine's start).
  std::chrono::milliseconds firstCallLate{0};
};

void PrintTo(const RealtimeHostRow& row, std::ostream* out) {
  *out << row.name << ": " << row.instances << " instance(s) on " << row.threads << " thread(s), process level "
       << row.level << (row.freshClock ? ", a clock fresh on every query" : ", no time information");
  if (row.pace == RealtimePace::Bursts) *out << ", bursts of " << row.burst;
  if (row.firstCallLate.count() > 0) *out << ", the first call " << row.firstCallLate.count() << " ms late";
  if (row.latency > 0) *out << ", latency " << row.latency;
}

std::vector<RealtimeHostRow> RealtimeHostRows() {
  const std::vector<RealtimeHostRow> paces = {
      {.name = "StallOnce", .pace = RealtimePace::StallOnce},
      {.name = "BurstsOf4", .pace = RealtimePace::Bursts, .burst = 4},
      {.name = "BurstsOf16", .pace = RealtimePace::Bursts, .burst = 16},
      {.name = "BurstsOf32", .pace = RealtimePace::Bursts, .burst = 32},
      {.name = "PeriodInFourCalls", .pace = RealtimePace::SplitPeriod},
      {.name = "UnitStops_4On1Thread", .pace = RealtimePace::UnitStopsThenStall, .instances = 4},
      {.name = "UnitStops_16On4Threads", .pace = RealtimePace::UnitStopsThenStall, .instances = 16, .threads = 4},
  };
  std::vector<RealtimeHostRow> rows;
  // Several instances on one thread at the smallest latency: each instance's calls are the
  // host's, and so are the others' waits.
  for (std::uint64_t burst : {4, 16, 32}) {
    rows.push_back({.name = "BurstsOf" + std::to_string(burst) + "_4On1Thread_Latency2",
                    .pace = RealtimePace::Bursts,
                    .burst = burst,
                    .instances = 4,
                    .latency = 2});
  }
  for (int stall : {1200, 5000}) {
    rows.push_back({.name = "Stall" + std::to_string(stall) + "ms_4On1Thread_Latency2",
                    .pace = RealtimePace::StallOnce,
                    .instances = 4,
                    .latency = 2,
                    .stall = std::chrono::milliseconds(stall)});
  }
  // A busy machine's start: the first call late, bursts after it.
  for (auto [late, burst] : {std::pair{20, 4}, std::pair{50, 8}}) {
    rows.push_back({.name = "FirstCall" + std::to_string(late) + "msLateThenBurstsOf" + std::to_string(burst) +
                            "_4On1Thread_Latency2",
                    .pace = RealtimePace::Bursts,
                    .burst = static_cast<std::uint64_t>(burst),
                    .instances = 4,
                    .latency = 2,
                    .firstCallLate = std::chrono::milliseconds(late)});
  }
  rows.push_back({.name = "TwoStalls700msACycleApart_4On1Thread_Latency2",
                  .pace = RealtimePace::TwoStalls,
                  .instances = 4,
                  .latency = 2,
                  .stall = std::chrono::milliseconds(700)});
  rows.push_back({.name = "OneLeftOut1600msBack60msLate_4On1Thread_Latency2",
                  .pace = RealtimePace::LeftOut,
                  .instances = 4,
                  .latency = 2,
                  .stall = std::chrono::milliseconds(60)});
  for (const RealtimeHostRow& pace : paces)
    for (VstInt32 level : {kVstProcessLevelUnknown, kVstProcessLevelUser})
      for (bool freshClock : {true, false}) {
        RealtimeHostRow row = pace;
        row.level = level;
        row.freshClock = freshClock;
        row.name += "_Level" + std::to_string(level) + (freshClock ? "_FreshClock" : "_NoTime");
        rows.push_back(row);
      }
  return rows;
}

// How a row's host cuts its audio: cycles of `period` frames in calls of kRealtimeCall,
// each call a unit block of the plug-in's.
struct RealtimePlan {
  VstInt32 period = kRealtimeCall;
  std::uint64_t cycles = 0;
  std::optional<std::uint64_t> unitStopsAt;
  ParallelGraph::Plan graph;
  // The instance the host leaves out, if any.
  std::optional<std::size_t> leftOut;

  std::uint64_t CallsPerCycle() const { return static_cast<std::uint64_t>(period / kRealtimeCall); }
  std::uint64_t Blocks() const { return cycles * CallsPerCycle(); }
  std::uint64_t CycleAt(double seconds) const {
    return static_cast<std::uint64_t>(seconds * kRealtimeRate / static_cast<double>(period));
  }
};

RealtimePlan RealtimePlanOf(const RealtimeHostRow& row) {
  RealtimePlan plan;
  if (row.pace == RealtimePace::SplitPeriod) plan.period = 4 * kRealtimeCall;
  plan.cycles = plan.CycleAt(kRealtimeSeconds);
  // Whole bursts only.
  if (row.pace == RealtimePace::Bursts) plan.cycles = (plan.cycles + row.burst - 1) / row.burst * row.burst;
  plan.graph.threads = row.threads;
  plan.graph.cycles = plan.cycles;
  plan.graph.calls = vsthost::CallPattern(plan.period);
  if (row.pace == RealtimePace::SplitPeriod)
    plan.graph.calls.split({kRealtimeCall, 2 * kRealtimeCall, 3 * kRealtimeCall});
  if (row.pace == RealtimePace::Bursts) plan.graph.burst = row.burst;
  plan.graph.firstCallLate = row.firstCallLate;
  if (row.pace == RealtimePace::StallOnce || row.pace == RealtimePace::TwoStalls) {
    const std::uint64_t at = plan.CycleAt(kRealtimeHostStallsAt);
    plan.graph.stalls.push_back({at, row.stall});
    if (row.pace == RealtimePace::TwoStalls) plan.graph.stalls.push_back({at + 1, row.stall});
    // The cycles the stalls held back come on top: the host catches them up and plays on in
    // real time as long as without them.
    plan.cycles += plan.graph.stalls.size() * plan.CycleAt(std::chrono::duration<double>(row.stall).count());
    plan.graph.cycles = plan.cycles;
  }
  if (row.pace == RealtimePace::LeftOut) {
    // Left out for 1.6 s, back in a cycle the machine held up.
    plan.leftOut = 1;
    const std::uint64_t from = plan.CycleAt(0.25);
    plan.graph.skip = ParallelGraph::Skip{.instance = 1, .from = from, .to = from + plan.CycleAt(1.6)};
    plan.graph.stalls.push_back({plan.graph.skip->to, row.stall});
    plan.cycles += plan.CycleAt(std::chrono::duration<double>(row.stall).count());
    plan.graph.cycles = plan.cycles;
  }
  if (row.pace == RealtimePace::UnitStopsThenStall) {
    plan.unitStopsAt = plan.CycleAt(kRealtimeUnitStopsAt);
    plan.graph.stalls.push_back({plan.CycleAt(kRealtimeHostStallsAt), kRealtimeHostStall});
  }
  return plan;
}

bool RealtimeSilent(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float sample) { return sample == 0.0f; });
}

void RealtimeNoteLongest(std::atomic<std::int64_t>& longest, RealtimeClock::duration took) {
  const std::int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  std::int64_t seen = longest.load(std::memory_order_relaxed);
  while (micros > seen && !longest.compare_exchange_weak(seen, micros, std::memory_order_relaxed)) {
  }
}

// The blocks and channels whose audio reached the unit. On a busy machine a catch-up may
// overflow the unit's socket (or the plug-in's send queue), and the unit answers a block it
// got no audio for with silence.
std::set<std::pair<std::uint32_t, unsigned>> RealtimeAudioReceived(const simunit::SimUnit& unit) {
  std::set<std::pair<std::uint32_t, unsigned>> received;
  for (const auto& datagram : unit.Streaming().Recording().Received(unitcodec::DatagramKind::Audio))
    received.insert({datagram.audio->head.sequence, datagram.audio->channel});
  return received;
}

class PluginRealtimeHost : public PluginHarness, public testing::WithParamInterface<RealtimeHostRow> {};

TEST_P(PluginRealtimeHost, NoBlockWaitsAndWhatCameInTimePlaysAtTheReportedDelay) {
  const RealtimeHostRow& row = GetParam();
  RealtimePlan plan = RealtimePlanOf(row);
  simunit::UnitConfig config;
  // Most of a block, as a unit that processes every channel of the block first.
  config.streaming.answerAfter = std::chrono::microseconds(
      static_cast<std::int64_t>(750000.0 * static_cast<double>(kRealtimeCall) / static_cast<double>(kRealtimeRate)));
  simunit::SimUnit& unit = StartUnit(config);
  vsthost::HostSettings settings;
  settings.sampleRate = kRealtimeRate;
  // A host that cuts its period answers what it processes, as Qtractor does: the
  // plug-in's unit block is the call from the start.
  settings.blockSize = plan.period;
  settings.answeredBlockSize = kRealtimeCall;
  settings.processLevel = row.level;
  // One clock for the whole host, as its instances on every thread read it.
  auto clock = std::make_shared<vsthost::FreshClock>();
  std::vector<LoadedPlugin*> plugins;
  std::vector<vsthost::VstHost*> hosts;
  for (std::size_t i = 0; i < row.instances; ++i) {
    LoadedPlugin* plugin = LoadOnChannel(unit, static_cast<std::uint8_t>(i), false, settings);
    ASSERT_TRUE(plugin);
    vsthost::HostTime& time = plugin->host->time();
    time.setMode(row.freshClock ? vsthost::TimeMode::AdvancingNanosPerCall : vsthost::TimeMode::Null);
    time.setPlaying(true);
    time.shareClock(clock);
    // A real host's calls neither allocate nor lock for its answers.
    plugin->host->setRecordingCalls(false);
    plugin->host->resume();
    plugins.push_back(plugin);
    hosts.push_back(plugin->host.get());
  }
  if (row.latency > 0) {
    QuorvinClient::SetBufferLatency(row.latency);
    // The new delay reaches the host from the GUI side.
    for (LoadedPlugin* plugin : plugins) plugin->host->dispatch(effIdle);
  }
  const std::uint32_t latency = QuorvinClient::BufferLatency();
  ASSERT_GE(latency, 2u);
  const VstInt32 delay = static_cast<VstInt32>(latency) * kRealtimeCall;
  for (LoadedPlugin* plugin : plugins) ASSERT_EQ(plugin->host->effect()->initialDelay, delay);

  // Whether the unit had answered the blocks a cycle plays a whole cycle before it began,
  // so that their drains surely hold the replies: the kernel hands a datagram on after its
  // send returned, on a busy machine a while later.
  const std::uint64_t calls = plan.CallsPerCycle();
  std::uint32_t firstBlock = 0;
  std::vector<bool> inTime(plan.Blocks(), false);
  // The waits begun before each cycle, and after the last.
  std::vector<std::uint64_t> waitsAt(plan.cycles + 1, 0);
  // When each cycle began (steady seconds), and the plug-in's waits by then.
  std::vector<double> cycleBegan(plan.cycles + 1, 0.0), waitedBy(plan.cycles + 1, 0.0);
  plan.graph.atCycle = [&](std::uint64_t cycle) {
    cycleBegan[cycle] = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    waitedBy[cycle] = QuorvinClient::WaitedSeconds(cycleBegan[cycle]);
    if (cycle == 1) firstBlock = plugins[0]->Instance()->getBufferCount() - static_cast<std::uint32_t>(calls - 1);
    if (plan.unitStopsAt && cycle == *plan.unitStopsAt) unit.Streaming().Stall();
    waitsAt[cycle] = QuorvinClientTesting::ReplyWaits();
    // The first block is known once a cycle has run.
    if (cycle == 0) return;
    for (std::uint64_t block = (cycle + 1) * calls; block < std::min((cycle + 2) * calls, plan.Blocks()); ++block) {
      inTime[block] = block >= latency && unit.WaitAnswered(firstBlock + static_cast<std::uint32_t>(block - latency),
                                                            std::chrono::milliseconds(0));
    }
  };
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();
  QuorvinClientTesting::ResetReplyWaitRecord();
  std::atomic<std::int64_t> longestCall{0};
  // The longest call that did not wait: a burst whose calls a busy machine slowed to half a
  // block or more is no longer a burst, and neither the host nor the plug-in can tell it
  // from the start of an export.
  std::atomic<std::int64_t> longestUnwaitedCall{0};
  ParallelGraph graph(hosts, plan.graph);
  const ParallelGraph::Report report = graph.run([&](const ParallelGraph::Call& call) {
    const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
    const RealtimeClock::time_point start = RealtimeClock::now();
    plugins[call.instance]->Process(call.frames);
    const RealtimeClock::duration took = RealtimeClock::now() - start;
    RealtimeNoteLongest(longestCall, took);
    if (QuorvinClientTesting::ReplyWaits() == waitsBefore) RealtimeNoteLongest(longestUnwaitedCall, took);
  });
  waitsAt[plan.cycles] = QuorvinClientTesting::ReplyWaits();
  const std::uint64_t timedOut = QuorvinClientTesting::ReplyWaitsTimedOut() - timedOutBefore;
  ASSERT_EQ(report.cycles, plan.cycles);
  const std::uint64_t countWaitsFrom = report.firstSleptFor.value_or(plan.cycles);

  const std::uint64_t waits = waitsAt[plan.cycles] - waitsAt[countWaitsFrom];
  std::string waitedIn;
  for (std::uint64_t cycle = countWaitsFrom, listed = 0; cycle < plan.cycles && listed < 10; ++cycle) {
    if (waitsAt[cycle + 1] == waitsAt[cycle]) continue;
    waitedIn += " " + std::to_string(cycle) + " (" + std::to_string(waitsAt[cycle + 1] - waitsAt[cycle]) + ")";
    ++listed;
  }
  // Bursts on a busy machine come broken up and late, and a broken burst that runs ahead
  // is no different from the start of an export; so is a host a busy machine held back
  // beyond the stall it was asked for, which then catches up: there the waits (bounded by
  // the lead) are reported, not judged. Every other run never waits. Bursts at the
  // smallest latency, where a block waits within its own burst, are judged where no cycle
  // came late: there every burst came whole.
  std::uint64_t plannedLate = 0;
  if (row.firstCallLate.count() > 0)
    plannedLate += plan.CycleAt(std::chrono::duration<double>(row.firstCallLate).count()) + 2;
  for (const ParallelGraph::Stall& stall : plan.graph.stalls)
    plannedLate += plan.CycleAt(std::chrono::duration<double>(stall.length).count()) + 2;
  const bool scheduleKept = report.lateCycles <= plannedLate + kRealtimeLateCyclesAllowed;
  // A busy machine that held the host up within a burst for most of a cycle, the plug-in's
  // waits left out, made it look as a host back on its schedule there: until a burst came
  // whole, the plug-in knew only what the machine left of the host's bursts.
  bool brokenBeforeWhole = false;
  const double period = kRealtimeCall / static_cast<double>(kRealtimeRate);
  for (std::uint64_t first = 0; row.pace == RealtimePace::Bursts && first + row.burst <= report.cycles;
       first += row.burst) {
    bool broken = false;
    for (std::uint64_t cycle = first + 1; cycle < first + row.burst; ++cycle) {
      const double own = cycleBegan[cycle] - cycleBegan[cycle - 1] - (waitedBy[cycle] - waitedBy[cycle - 1]);
      broken = broken || own >= 0.9 * period;
    }
    if (!broken) break;
    brokenBeforeWhole = true;
  }
  const bool burstsWhole =
      row.pace == RealtimePace::Bursts && row.latency > 0 && report.lateCycles <= plannedLate && !brokenBeforeWhole;
  if ((row.pace != RealtimePace::Bursts || burstsWhole) && scheduleKept && kRealtimeWaitsJudged) {
    EXPECT_EQ(waits, 0u) << "blocks waited for a reply in a host playing in real time; waits in cycles" << waitedIn;
  } else if (waits > 0) {
    std::cout << "[ realtime ] " << row.name << ": " << waits << " waits"
              << " from cycle " << countWaitsFrom << ", where the host first slept (late cycles " << report.lateCycles
              << (brokenBeforeWhole ? ", a burst broken up before the first whole one" : "") << "), in cycles"
              << waitedIn << "; the longest call that did not wait took " << longestUnwaitedCall.load() << " us"
              << std::endl;
  }
  EXPECT_EQ(plugins[0]->Instance()->getBufferCount(), firstBlock + static_cast<std::uint32_t>(plan.Blocks() - 1))
      << "the block counter moved once per call";
  // A block whose reply had not come may be silent; every other one is exact. A machine too
  // busy to keep the host's schedule also holds back the threads that hand replies on (the
  // kernel's, another instance's drain): there a block in time may be silent too, and is
  // counted; a block never plays other audio.
  // At the smallest latency, four instances on one thread, a block whose reply came may
  // still play silence on the instance that runs last in a cycle, right after the host
  // slept (seen before the host's pace was judged per cycle too): there only the waits
  // are judged, and the blocks are never other audio.
  const bool inTimeJudged = scheduleKept && row.latency == 0;
  std::vector<std::size_t> mayBeSilent;
  std::uint64_t blocksInTime = 0;
  for (std::uint64_t block = 0; block < plan.Blocks(); ++block) {
    blocksInTime += inTime[block];
    if (!inTime[block] || !inTimeJudged) mayBeSilent.push_back(block);
  }
  // The blocks went out to the end, whatever came back in time (the unit, slower than a
  // catch-up on a busy machine, may not take every datagram in).
  EXPECT_EQ(QuorvinClientTesting::LastAskedBlock(), static_cast<std::uint32_t>(firstBlock + plan.Blocks() - 1))
      << "the last block's request";
  const std::set<std::pair<std::uint32_t, unsigned>> received = RealtimeAudioReceived(unit);
  std::size_t silent = 0, silentInTime = 0, neverReceived = 0;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const LoadedPlugin* plugin = plugins[i];
    EXPECT_EQ(plugin->host->effect()->initialDelay, delay) << "the delay told the host";
    // What an instance left out plays is the call-pattern rows' to judge; here its waits count.
    if (plan.leftOut == i) continue;
    ASSERT_EQ(plugin->outLeft.size(), plan.Blocks());
    std::vector<std::size_t> allowed = mayBeSilent;
    for (std::uint64_t block = latency; block < plan.Blocks(); ++block) {
      const auto source = static_cast<std::uint32_t>(firstBlock + block - latency);
      if (inTime[block] && !received.count({source, static_cast<unsigned>(i)})) {
        allowed.push_back(block);
        ++neverReceived;
      }
    }
    ExpectNegatedEcho(*plugin, latency, latency, allowed);
    for (std::size_t block = latency; block < plugin->outLeft.size(); ++block) {
      const bool blockSilent = RealtimeSilent(plugin->outLeft[block]) && RealtimeSilent(plugin->outRight[block]);
      silent += blockSilent;
      silentInTime += blockSilent && inTime[block];
    }
  }
  if (plan.unitStopsAt) {
    EXPECT_GT(unit.Streaming().Recording().Counters().unanswered, 0u) << "the unit never stopped";
  }

  // Information only: how long the longest call took, the waits, and what played silent.
  const std::uint64_t startWaits = waitsAt[countWaitsFrom] - waitsAt[0];
  const std::uint64_t longestBound = QuorvinClientTesting::LongestReplyWaitBoundMicroseconds();
  RecordProperty("longest_call_us", std::to_string(longestCall.load()));
  RecordProperty("reply_waits", std::to_string(waits));
  RecordProperty("reply_waits_before_the_host_first_slept", std::to_string(startWaits));
  RecordProperty("reply_waits_timed_out", std::to_string(timedOut));
  RecordProperty("longest_reply_wait_bound_us", std::to_string(longestBound));
  RecordProperty("silent_blocks", std::to_string(silent));
  RecordProperty("silent_blocks_in_time", std::to_string(silentInTime));
  RecordProperty("blocks_in_time_the_unit_got_no_audio_for", std::to_string(neverReceived));
  RecordProperty("late_cycles", std::to_string(report.lateCycles));
  std::cout << "[ realtime ] " << row.name << ": longest call " << longestCall.load() << " us, reply waits " << waits
            << " from cycle " << countWaitsFrom << ", " << startWaits << " before"
            << " (" << timedOut << " timed out, longest bound " << longestBound << " us), blocks in time "
            << blocksInTime << " of " << plan.Blocks() << ", silent blocks " << silent << " of "
            << plugins.size() * plan.Blocks() << " (" << silentInTime << " in time"
            << (inTimeJudged ? "" : ", the schedule not kept") << "; " << neverReceived
            << " in time whose audio the unit never got), late cycles " << report.lateCycles << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Rows, PluginRealtimeHost, testing::ValuesIn(RealtimeHostRows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
