// The streaming plug-ins called as real hosts call them: a loop's wrap splits every
// instance's cycle and sends the transport back (Ardour), an automation event splits one
// instance's cycle or every cycle, cycle sizes vary, the host processes less than the
// block size it told (Qtractor: 256 of 1024; 1024 of 8192), a host block larger than a
// datagram that does not divide evenly, an instance left out of one cycle or of ten and
// back with times a rounding step off the others'; a host that answers audioMasterGetBlockSize
// with what it processes, one longer cycle once, a loop shorter than the block from the
// start; on 1 or 4 audio threads in any order,
// the processing lock on or off, a note pair before every call; large blocks on a link that
// queues what it is handed, as a network device does, at the machine's socket limits and at
// a stock kernel's. After a warm-up, every
// sample every instance plays is what the unit made of its input (or of its notes) the
// delay the plug-in reports earlier on the host's timeline, silent only where that source
// lies in a cycle the instance was left out of; during the warm-up, nothing plays at a
// delay other than the one reported then (silence may); the reported delay holds still; and
// the unit is asked once for each unit block, in order, for the frames of the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BusyMachine.h"
#include "CallPattern.h"
#include "ParallelGraph.h"
#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "TimelineRecord.h"
#include "UnitBlockCheck.h"
#include "UnitBlocks.h"
#include "scoped_variable.h"
#include "sim/PrivateLoopback.h"
#include "testing/AskedBlocks.h"
#include "testing/DroppedSends.h"
#include "testing/ReceiveBufferCap.h"
#include "testing/SendBufferCap.h"
#include "test_support.h"

namespace e2e {
namespace {

using vsthost::ParallelGraph;

constexpr float kPatternRate = 48000.0f;
constexpr std::size_t kPatternInstances = 4;
// A host that processes less than it told shows it within some cycles; the plug-in may
// change its delay once, within these cycles, and never after.
constexpr std::uint64_t kLearnCycles = 32;
// A GUI thread idles its plug-ins every 20 ms.
constexpr std::uint64_t kIdleFrames = 960;
// Only a safety net for a unit that lags on a busy machine.
constexpr std::chrono::milliseconds kPatternUnitNet{30000};
// Ardour's loop: wraps every ten cycles of 256 and a quarter, so that they cut cycles as
// 64 + 192, 128 + 128, 192 + 64 and between two cycles in turn.
constexpr VstInt32 kLoopStart = 1024;
constexpr VstInt32 kLoopFrames = 10 * 256 + 64;
// A Gigabit Ethernet to the unit, both ways through one queue: forty times the stream of
// four instances at 96 kHz, nothing slow. A device takes a burst of datagrams a frame at a
// time, so the sockets' send queues hold a host block's burst for some milliseconds.
constexpr char kGigabitLink[] = "tbf rate 1gbit burst 64kb limit 64mb";
// The socket limits a person may have set (net.core.wmem_max and rmem_max), and Debian's.
constexpr int kRaisedSocketLimit = 4 << 20;
constexpr int kStockSocketLimit = 212992;

struct PatternRow {
  std::string name;
  std::size_t threads = 4;
  bool lock = true;
  bool midi = true;
  bool instrument = false;
  bool shuffled = false;                       // each cycle starts its instances in an order of its own
  VstInt32 announced = 256;                    // the block size told
  VstInt32 processed = 256;                    // each cycle, or the largest cycle
  VstInt32 smallest = 0;                       // cycles vary from here to `processed` (0: all `processed`)
  std::vector<VstInt32> cuts{};                // where the split instance's cycles are cut
  std::optional<std::size_t> splitInstance{};  // every instance when none
  VstInt32 loopStart = 0, loopFrames = 0;      // a loop range on the transport (0 frames: none)
  std::optional<ParallelGraph::Skip> skip{};
  std::uint64_t cycles = 300;
  bool unitInsists = false;  // the unit takes requests for its block size only: the unit block's
  // Nanoseconds read from a clock that runs on between queries (Ardour's), else advanced by
  // the frames processed.
  bool freshClock = false;
  std::uint32_t latency = 0;  // unit blocks; 0: the stored default
  // The unit answers a request a block's time after it came, on the host's timeline, as a
  // unit that processes every channel first; each request must then reach it within the
  // cycle of its block (else at once: the next cycle's drain still gets its replies).
  bool unitTakesItsTime = false;
  double speed = 1.0;  // the transport's moves against the frames processed
  std::optional<ParallelGraph::Nudge> nudge{};
  std::optional<ParallelGraph::Pause> pause{};
  VstInt32 answered = 0;         // the host's answer to audioMasterGetBlockSize (0: the size told)
  std::uint64_t loopLeftAt = 0;  // the cycle the transport leaves the loop at (0: never)
  std::uint64_t oddCycle = 0;    // a cycle of oddFrames, in one call (0 frames: none)
  VstInt32 oddFrames = 0;
  float rate = kPatternRate;
  bool busy = false;  // a busy-looping thread per core all through the row
  // The unit's link, in tc's words, on the loopback of a network of the process's own with
  // an Ethernet's MTU (empty: the machine's loopback, which takes every datagram at once).
  std::string link{};
  int socketLimit = 0;  // the socket buffers' limit the client meets (0: the machine's)

  bool Learns() const { return processed < announced; }
  // The host's answer tells the plug-in what it processes before the first call.
  bool Answers() const { return answered > 0 && answered < announced; }
  // Changes of the delay told the host: one, early, where it has to learn.
  std::size_t DelayChanges() const { return Learns() && !Answers() ? 1 : 0; }
  // The frames of a unit block: what the host processes per cycle.
  VstInt32 UnitFrames() const { return Learns() ? processed : announced; }
};

void PrintTo(const PatternRow& row, std::ostream* out) {
  *out << row.name << ": " << kPatternInstances << (row.instrument ? " instruments" : " effects") << ", " << row.threads
       << " threads" << (row.shuffled ? " shuffled" : "") << ", lock " << (row.lock ? "on" : "off") << ", MIDI "
       << (row.midi ? "on" : "off") << ", told " << row.announced << ", processed ";
  if (row.smallest > 0) *out << row.smallest << "..";
  *out << row.processed;
  if (!row.cuts.empty()) {
    *out << ", cut at";
    for (VstInt32 cut : row.cuts) *out << " " << cut;
    *out << (row.splitInstance ? " for instance " + std::to_string(*row.splitInstance) : " for all");
  }
  if (row.answered > 0) *out << ", answering " << row.answered;
  if (row.loopFrames > 0) *out << ", loop " << row.loopStart << "+" << row.loopFrames;
  if (row.loopLeftAt > 0) *out << " left at cycle " << row.loopLeftAt;
  if (row.oddFrames > 0) *out << ", cycle " << row.oddCycle << " of " << row.oddFrames;
  if (row.skip) {
    *out << ", instance " << row.skip->instance << " left out of cycles " << row.skip->from << ".." << row.skip->to - 1
         << (row.skip->returnsRoundingStepOff ? " and back a rounding step off" : "");
  }
  if (row.pause) {
    *out << ", instance " << row.pause->instance << " suspended before cycle " << row.pause->suspendAt
         << ", resumed before " << row.pause->resumeAt << ", called from " << row.pause->firstCallAt;
  }
  if (row.nudge) *out << ", playhead nudged " << row.nudge->frames << " before cycle " << row.nudge->cycle;
  if (row.speed != 1.0) *out << ", transport at " << row.speed << "x";
  if (row.latency > 0) *out << ", latency " << row.latency;
  if (row.unitTakesItsTime) *out << ", the unit answers a block after each request";
  if (row.rate != kPatternRate) *out << ", " << row.rate << " Hz";
  if (row.busy) *out << ", the machine busy";
  if (!row.link.empty()) *out << ", the unit over \"" << row.link << "\"";
  if (row.socketLimit > 0) *out << ", sockets' limit " << row.socketLimit;
  *out << ", " << row.cycles << " cycles" << (row.unitInsists ? ", the unit insists on its block size" : "")
       << (row.freshClock ? ", a fresh clock" : "");
}

std::vector<PatternRow> PatternRows() {
  const auto loop = [](PatternRow row) {
    row.loopStart = kLoopStart;
    row.loopFrames = kLoopFrames;
    return row;
  };
  const auto qtractor = [](PatternRow row) {
    row.announced = 1024;
    row.cycles = 150;
    row.unitInsists = true;
    return row;
  };
  std::vector<PatternRow> rows;
  // Every call one whole block, as told: what the others are measured against.
  rows.push_back({.name = "WholeBlocks_T4_Lock"});
  rows.push_back(loop({.name = "ArdourLoop_T4_Lock"}));
  rows.push_back(loop({.name = "ArdourLoop_T1_NoLock", .threads = 1, .lock = false, .shuffled = true}));
  rows.push_back(loop({.name = "ArdourLoopInstrument_T4_Lock", .instrument = true}));
  rows.push_back(loop({.name = "ArdourLoopFreshClock_T4_NoLock", .lock = false, .freshClock = true}));
  rows.push_back({.name = "OneSplit_T4_Lock", .cuts = {100}, .splitInstance = 2});
  rows.push_back(
      {.name = "OneSplit_T4_NoLock_NoMidi", .lock = false, .midi = false, .cuts = {100}, .splitInstance = 2});
  rows.push_back({.name = "OneSplit_T1_Lock", .threads = 1, .cuts = {100}, .splitInstance = 2});
  rows.push_back({.name = "EverySplit_T4_Lock_NoMidi", .midi = false, .cuts = {100}});
  rows.push_back({.name = "EverySplit_T1_NoLock", .threads = 1, .lock = false, .cuts = {100}});
  rows.push_back({.name = "Varying_T4_Lock", .smallest = 64});
  rows.push_back({.name = "Varying_T1_NoLock", .threads = 1, .lock = false, .shuffled = true, .smallest = 64});
  rows.push_back({.name = "VaryingInstrument_T4_NoLock", .lock = false, .instrument = true, .smallest = 64});
  rows.push_back(qtractor({.name = "Qtractor_T4_Lock"}));
  rows.push_back(qtractor(loop({.name = "QtractorLoop_T1_NoLock", .threads = 1, .lock = false})));
  rows.push_back(qtractor({.name = "QtractorInstrument_T4_Lock", .instrument = true}));
  rows.push_back({.name = "Told8192Processed1024_T4_Lock",
                  .announced = 8192,
                  .processed = 1024,
                  .cycles = 150,
                  .unitInsists = true});
  rows.push_back({.name = "Loop8192_T4_Lock",
                  .announced = 8192,
                  .processed = 8192,
                  .loopStart = 8192,
                  .loopFrames = 3 * 8192 + 2048,
                  .cycles = 30});
  rows.push_back(
      {.name = "Padded16381_T4_NoLock", .lock = false, .announced = 16381, .processed = 16381, .cycles = 16});
  rows.push_back({.name = "Padded16381At96k_T4_NoLock",
                  .lock = false,
                  .announced = 16381,
                  .processed = 16381,
                  .cycles = 16,
                  .rate = 96000.0f});
  // Left out: the instance that runs first in a cycle, or one of the others.
  rows.push_back({.name = "SkipOne_T1_Lock", .threads = 1, .skip = ParallelGraph::Skip{0, 100, 101}});
  rows.push_back({.name = "SkipOne_T4_NoLock", .lock = false, .skip = ParallelGraph::Skip{0, 100, 101}});
  rows.push_back({.name = "SkipTen_T4_Lock", .skip = ParallelGraph::Skip{0, 100, 110}});
  rows.push_back({.name = "SkipTen_T1_NoLock",
                  .threads = 1,
                  .lock = false,
                  .shuffled = true,
                  .skip = ParallelGraph::Skip{1, 100, 110}});
  rows.push_back({.name = "RoundingStep8192_T1_Lock",
                  .threads = 1,
                  .announced = 8192,
                  .processed = 8192,
                  .skip = ParallelGraph::Skip{.instance = 1, .from = 8, .to = 18, .returnsRoundingStepOff = true},
                  .cycles = 30});
  // Learning that holds and starts right: a host that answers what it processes is right
  // from the start; a learnt size survives one longer cycle; an instance whose cycles are
  // split in halves learns the cycle the others see; a loop shorter than the block playing
  // at activation is no cycle of the host.
  rows.push_back(qtractor({.name = "QtractorAnswersItsCycle_T4_Lock", .answered = 256}));
  rows.push_back(qtractor({.name = "QtractorAnswersItsCycleInstrument_T1_NoLock",
                           .threads = 1,
                           .lock = false,
                           .instrument = true,
                           .answered = 256}));
  rows.push_back(qtractor({.name = "LearntThenOneLongerCycle_T4_Lock", .oddCycle = 60, .oddFrames = 300}));
  rows.push_back(qtractor(
      {.name = "SplitInHalvesFromTheStartRunsFirst_T1_Lock", .threads = 1, .cuts = {128}, .splitInstance = 0}));
  rows.push_back(
      qtractor({.name = "SplitInHalvesFromTheStart_T4_NoLock", .lock = false, .cuts = {128}, .splitInstance = 3}));
  // Halves of the size told are no cycle of the host's while the other instances' calls are whole.
  rows.push_back({.name = "SplitInHalvesOfTheSizeTold_T4_NoLock", .lock = false, .cuts = {128}, .splitInstance = 3});
  rows.push_back(
      {.name = "SplitInHalvesOfTheSizeToldRunsFirst_T1_Lock", .threads = 1, .cuts = {128}, .splitInstance = 0});
  rows.push_back({.name = "LoopShorterThanTheBlockAtTheStart_T4_Lock", .loopFrames = 100, .loopLeftAt = 40});
  rows.push_back(
      qtractor({.name = "QtractorLoopShorterThanItsCycleAtTheStart_T4_Lock", .loopFrames = 200, .loopLeftAt = 12}));
  return rows;
}

// The unit uses its whole budget: at the lowest latency it answers most of the way to the
// block that plays the reply, so a request that leaves a cycle late is heard as silence.
std::vector<PatternRow> BudgetRows() {
  const auto budget = [](PatternRow row) {
    row.latency = 2;
    row.unitTakesItsTime = true;
    return row;
  };
  std::vector<PatternRow> rows;
  rows.push_back(budget({.name = "WholeBlocks_T4_Lock"}));
  rows.push_back(budget({.name = "WholeBlocks_T4_NoLock", .lock = false}));
  rows.push_back(budget({.name = "Nudge_T4_Lock", .nudge = ParallelGraph::Nudge{100, 256.0}}));
  rows.push_back(
      budget({.name = "Nudge_T1_NoLock", .threads = 1, .lock = false, .nudge = ParallelGraph::Nudge{100, 256.0}}));
  rows.push_back(budget({.name = "ResumeFirstFreshClock_T1_Lock",
                         .threads = 1,
                         .freshClock = true,
                         .pause = ParallelGraph::Pause{0, 100, 100, 100}}));
  rows.push_back(budget({.name = "ResumeFirstFreshClock_T4_NoLock",
                         .lock = false,
                         .freshClock = true,
                         .pause = ParallelGraph::Pause{0, 100, 100, 100}}));
  rows.push_back(
      budget({.name = "AddedRunsFirst_T1_Lock", .threads = 1, .pause = ParallelGraph::Pause{0, 0, 97, 100}}));
  rows.push_back(budget({.name = "AddedRunsFirst_T4_Lock", .pause = ParallelGraph::Pause{0, 0, 97, 100}}));
  rows.push_back(budget({.name = "LeftOutFifty_T1_Lock", .threads = 1, .skip = ParallelGraph::Skip{0, 100, 150}}));
  rows.push_back(budget({.name = "LeftOutFifty_T4_NoLock", .lock = false, .skip = ParallelGraph::Skip{2, 100, 150}}));
  rows.push_back(budget({.name = "SkipOne_T1_Lock", .threads = 1, .skip = ParallelGraph::Skip{0, 100, 101}}));
  rows.push_back(budget({.name = "Speed2_T4_Lock", .speed = 2.0}));
  rows.push_back(budget({.name = "Speed1Half_T1_NoLock", .threads = 1, .lock = false, .speed = 1.5}));
  rows.push_back(
      budget({.name = "Speed2Loop_T4_Lock", .loopStart = kLoopStart, .loopFrames = kLoopFrames, .speed = 2.0}));
  return rows;
}

// Rows of both tables again with the machine made busy: judged the same way.
std::vector<PatternRow> BusyRows() {
  const std::vector<std::string> names = {"WholeBlocks_T4_Lock",
                                          "ArdourLoopFreshClock_T4_NoLock",
                                          "OneSplit_T4_Lock",
                                          "Qtractor_T4_Lock",
                                          "Padded16381At96k_T4_NoLock",
                                          "SkipTen_T4_Lock",
                                          "SplitInHalvesFromTheStart_T4_NoLock",
                                          "QtractorAnswersItsCycle_T4_Lock",
                                          "LearntThenOneLongerCycle_T4_Lock"};
  const std::vector<std::string> budgetNames = {"WholeBlocks_T4_NoLock",           "Nudge_T4_Lock",
                                                "ResumeFirstFreshClock_T4_NoLock", "AddedRunsFirst_T4_Lock",
                                                "LeftOutFifty_T4_NoLock",          "SkipOne_T1_Lock"};
  std::vector<PatternRow> rows;
  const auto take = [&](const std::vector<PatternRow>& table, const std::vector<std::string>& chosen,
                        const std::string& prefix) {
    for (PatternRow row : table) {
      if (std::find(chosen.begin(), chosen.end(), row.name) == chosen.end()) continue;
      row.name = prefix + row.name;
      row.busy = true;
      rows.push_back(row);
    }
  };
  take(PatternRows(), names, "");
  take(BudgetRows(), budgetNames, "Budget");
  return rows;
}

// A host block of three unit blocks a datagram each, four instances, each part going out
// with the others at once: at the socket limits a person sets and at Debian's, over a link
// that queues the bursts. Long enough for the drain of the queue to be measured many times
// over (16 cycles showed nothing). The parts' send bound itself is judged without the
// network in send_room_test; with the processing lock off, this link also loses a datagram
// on the way now and then, which no send of the client's causes.
std::vector<PatternRow> LinkRows() {
  const auto onLink = [](PatternRow row) {
    row.announced = 16381;
    row.processed = 16381;
    row.rate = 96000.0f;
    row.cycles = 63;
    row.link = kGigabitLink;
    return row;
  };
  std::vector<PatternRow> rows;
  rows.push_back(onLink({.name = "Padded16381At96kRaisedLimit_T4_Lock", .socketLimit = kRaisedSocketLimit}));
  rows.push_back(onLink({.name = "Padded16381At96kStockLimit_T4_Lock", .socketLimit = kStockSocketLimit}));
  return rows;
}

// The client's socket buffers capped as a system with that limit caps them, for as long
// as it lives (0: the machine's own).
class CappedSocketBuffers {
 public:
  explicit CappedSocketBuffers(int limit) {
    QuorvinClientTesting::SetReceiveBufferCap(limit);
    QuorvinClientTesting::SetSendBufferCap(limit);
  }
  ~CappedSocketBuffers() {
    QuorvinClientTesting::SetReceiveBufferCap(0);
    QuorvinClientTesting::SetSendBufferCap(0);
  }
  CappedSocketBuffers(const CappedSocketBuffers&) = delete;
  CappedSocketBuffers& operator=(const CappedSocketBuffers&) = delete;
};

// The process's own network, entered once (a user namespace takes a process that runs no
// other thread yet), its loopback's queue set to `link`. False, with the reason, where none
// can be made.
bool OnALinkOfItsOwn(const std::string& link, std::string* why) {
  static bool entered = false;
  if (!entered && !simunit::EnterPrivateLoopback(why)) return false;
  entered = true;
  return simunit::ShapeLoopback(link, why);
}

// The instance the row leaves out or pauses, if any.
std::optional<std::size_t> AwayInstance(const PatternRow& row) {
  if (row.skip) return row.skip->instance;
  if (row.pause) return row.pause->instance;
  return std::nullopt;
}

vsthost::CallPattern PatternOf(const PatternRow& row) {
  vsthost::CallPattern pattern(row.processed);
  if (row.smallest > 0) pattern.varying(row.smallest, 5);
  if (!row.cuts.empty()) pattern.split(row.cuts, row.splitInstance);
  if (row.shuffled) pattern.shuffled(3);
  if (row.oddFrames > 0) pattern.once(row.oddCycle, row.oddFrames);
  return pattern;
}

// The delays one instance told its host during the run, and where on the timeline the
// host saw each change.
struct DelayWatch {
  const vsthost::VstHost* host = nullptr;
  std::size_t seen = 0;
  VstInt32 last = 0;
  std::uint64_t reports = 0;  // audioMasterIOChanged calls
  std::vector<std::pair<std::uint64_t, VstInt32>> changes{};
  VstInt32 first = 0;  // told before the run

  void Look(std::uint64_t timeline) {
    const std::vector<VstInt32> told = host->reportedDelays();
    for (; seen < told.size(); ++seen) {
      ++reports;
      if (told[seen] != last) changes.emplace_back(timeline, told[seen]);
      last = told[seen];
    }
  }
};

// The samples one instance played before `to`, each stretch against the delay the host
// was told over it: silence may stand anywhere in the warm-up, another delay nowhere.
SampleTally WarmUp(const TimelineRecord& record, bool instrument, const DelayWatch& watch, std::uint64_t to) {
  SampleTally warmUp;
  std::uint64_t at = 0;
  VstInt32 delay = watch.first;
  const auto judge = [&](std::uint64_t end) {
    if (end <= at) return;
    const SampleTally part = instrument ? record.CheckNotes(at, delay, end) : record.CheckEcho(at, delay, end);
    warmUp.checked += part.checked;
    warmUp.exact += part.exact + part.leftOut;
    warmUp.silent += part.silent;
    warmUp.wrong += part.wrong;
    warmUp.misplaced += part.misplaced;
    for (const auto& [away, count] : part.delays) warmUp.delays[away] += count;
    if (warmUp.firstFault.empty() && part.wrong > 0)
      warmUp.firstFault = part.firstFault + " (told " + std::to_string(delay) + ")";
  };
  for (const auto& [change, value] : watch.changes) {
    judge(std::min(change, to));
    at = std::max(at, std::min(change, to));
    delay = value;
  }
  judge(to);
  return warmUp;
}

// Waits, with a safety net, until the unit has answered unit block `sequence` (or a later one).
ParallelGraph::UnitWait AwaitAnswered(const simunit::SimUnit& unit, std::uint32_t sequence) {
  if (unit.WaitAnsweredThrough(sequence, std::chrono::milliseconds(0))) return ParallelGraph::UnitWait::NotNeeded;
  return unit.WaitAnsweredThrough(sequence, kPatternUnitNet) ? ParallelGraph::UnitWait::Waited
                                                             : ParallelGraph::UnitWait::GaveUp;
}

class PluginCallPatterns : public PluginHarness, public testing::WithParamInterface<PatternRow> {
 protected:
  // Instance i streams on unit channel i; the instruments send their notes there.
  std::vector<LoadedPlugin*> LoadInstances(simunit::SimUnit& unit, const PatternRow& row) {
    vsthost::HostSettings settings;
    settings.sampleRate = row.rate;
    settings.blockSize = row.announced;
    settings.answeredBlockSize = row.answered;
    std::vector<LoadedPlugin*> plugins;
    const auto clock = std::make_shared<vsthost::FreshClock>();
    for (std::size_t i = 0; i < kPatternInstances; ++i) {
      LoadedPlugin* plugin = LoadOnChannel(unit, static_cast<std::uint8_t>(i), row.instrument, settings);
      if (!plugin) return {};
      if (row.freshClock) {
        plugin->host->time().setMode(vsthost::TimeMode::AdvancingNanosPerCall);
        plugin->host->time().shareClock(clock);
      }
      plugin->host->time().setSpeed(row.speed);
      plugin->host->resume();
      plugins.push_back(plugin);
    }
    return plugins;
  }
};

TEST_P(PluginCallPatterns, EverySampleIsExactAtTheReportedDelayAndTheUnitIsAskedOncePerUnitBlock) {
  const PatternRow& row = GetParam();
  testsupport::CheckSafetyNet(kPatternUnitNet);
  if (!row.link.empty()) {
    std::string why;
    if (!OnALinkOfItsOwn(row.link, &why)) GTEST_SKIP() << "no network of the test's own for its link: " << why;
  }
  const CappedSocketBuffers limits(row.socketLimit);
  const std::uint64_t droppedBefore = QuorvinClientTesting::DroppedSends();
  std::optional<testsupport::BusyMachine> busy;
  if (row.busy) busy.emplace();
  // Read as the first instance is built, and off for the rest of the process.
  std::optional<testsupport::ScopedVariable> lockOff;
  if (!row.lock) lockOff.emplace("QUORVIN_DISABLE_PROCESS_LOCK", "1");
  const QuorvinClient::UnitBlocks parts = QuorvinClient::UnitBlocksOf(row.UnitFrames());
  simunit::UnitConfig config;
  if (row.unitInsists) config.streaming.expectedBlockSize = static_cast<std::uint16_t>(parts.frames);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins = LoadInstances(unit, row);
  ASSERT_EQ(plugins.size(), kPatternInstances);
  if (row.latency > 0) {
    QuorvinClient::SetBufferLatency(row.latency);
    // The new delay reaches the hosts from the GUI side.
    for (LoadedPlugin* plugin : plugins) plugin->host->dispatch(effIdle);
  }
  const std::uint32_t latency = QuorvinClient::BufferLatency();
  ASSERT_GE(latency, 2u);
  if (row.unitTakesItsTime) unit.Streaming().PaceAnswersOnHostClock(parts.frames);

  const vsthost::CallPattern pattern = PatternOf(row);
  std::vector<std::uint64_t> starts(row.cycles + 1, 0);
  for (std::uint64_t cycle = 0; cycle < row.cycles; ++cycle)
    starts[cycle + 1] = starts[cycle] + static_cast<std::uint64_t>(pattern.cycleFrames(cycle));
  const std::uint64_t total = starts.back();
  ASSERT_LT(total, kTimelineFrames);
  std::vector<TimelineRecord> records;
  std::vector<DelayWatch> watches;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    records.emplace_back(i, total);
    const vsthost::VstHost& host = *plugins[i]->host;
    watches.push_back({.host = &host,
                       .seen = host.reportedDelays().size(),
                       .last = host.effect()->initialDelay,
                       .first = host.effect()->initialDelay});
  }
  const VstInt32 delayBefore = plugins[0]->host->effect()->initialDelay;
  const std::uint32_t first = plugins[0]->Instance()->getBufferCount() + 1;

  ParallelGraph::Plan plan;
  plan.threads = row.threads;
  plan.cycles = row.cycles;
  plan.calls = pattern;
  if (row.loopFrames > 0)
    plan.loop = ParallelGraph::Loop{static_cast<double>(row.loopStart),
                                    static_cast<double>(row.loopStart + row.loopFrames), row.loopLeftAt};
  // The effect's note pair ends where it starts, so that the unit adds nothing to the echo.
  if (row.midi)
    plan.notes = row.instrument ? ParallelGraph::EveryCallNote{60, 10, 200} : ParallelGraph::EveryCallNote{60, 32, 32};
  plan.skip = row.skip;
  plan.nudge = row.nudge;
  plan.pause = row.pause;
  plan.idleEvery = kIdleFrames;
  // A unit that has not answered, when a cycle is due, the last block finished half the
  // shortest delay earlier lags too far for its answers to come in time (a busy machine):
  // the host waits for it then, as after an overrun. The block finished is read from the
  // count an instance never left out had reached before that cycle (a block away where a
  // block takes more than a cycle, and may be open still): a counter that goes wrong is for
  // the checks below to find.
  const std::uint64_t shortest =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(delayBefore, 1)),
                              std::uint64_t{latency} * static_cast<std::uint64_t>(parts.frames));
  const auto open = row.Learns() || row.smallest > 0
                        ? static_cast<std::uint32_t>(std::max(QuorvinClient::UnitBlocksOf(row.announced).span, 1))
                        : 0u;
  const std::size_t watched = row.skip && row.skip->instance == 0 ? 1 : 0;
  std::vector<std::uint32_t> reached;
  std::vector<std::uint64_t> lateAsks;
  // The last cycle that started a third of the shortest delay before this one: its block's
  // replies come in a cycle before they play, so a drain under way on another audio thread
  // never holds the ones a block is about to play (the graph stands for a real-time host,
  // whose unit keeps pace; only a busy machine lags it).
  std::uint64_t behind = 0;
  plan.awaitUnit = [&](std::uint64_t cycle) {
    for (DelayWatch& watch : watches) watch.Look(starts[cycle]);
    // The unit's time runs on the host's timeline: what is due by this cycle is there before
    // it. The cycle before ended with its block asked for.
    if (row.unitTakesItsTime) {
      const std::uint32_t asked = QuorvinClientTesting::LastAskedBlock();
      if (cycle > 0 && static_cast<std::int32_t>(asked - (first + static_cast<std::uint32_t>(cycle) - 1)) < 0)
        lateAsks.push_back(cycle - 1);
      return unit.Streaming().AdvanceHostClock(static_cast<double>(starts[cycle]), kPatternUnitNet)
                 ? ParallelGraph::UnitWait::NotNeeded
                 : ParallelGraph::UnitWait::GaveUp;
    }
    reached.push_back(plugins[watched]->Instance()->getBufferCount());
    while (starts[behind + 1] + shortest / 3 <= starts[cycle]) ++behind;
    if (starts[behind] + shortest / 3 > starts[cycle]) return ParallelGraph::UnitWait::NotNeeded;
    const std::uint32_t finished = reached[behind] - open;
    if (static_cast<std::int32_t>(finished - first) < 0) return ParallelGraph::UnitWait::NotNeeded;
    return AwaitAnswered(unit, finished);
  };
  std::vector<vsthost::VstHost*> hosts;
  for (LoadedPlugin* plugin : plugins) hosts.push_back(plugin->host.get());
  ParallelGraph graph(hosts, plan);
  const ParallelGraph::Report report = graph.run([&](const ParallelGraph::Call& call) {
    TimelineRecord& record = records[call.instance];
    std::vector<float> left, right;
    record.Input(call.timeline, call.frames, left, right);
    if (call.note) {
      const auto note = static_cast<unsigned char>(plan.notes->note + call.instance);
      record.Sent(call.timeline + static_cast<std::uint64_t>(call.note->on), 0x90, note);
      record.Sent(call.timeline + static_cast<std::uint64_t>(call.note->off), 0x80, note);
    }
    std::vector<std::vector<float>> outputs;
    hosts[call.instance]->processBlock({left.data(), right.data()}, outputs, call.frames);
    record.Played(call.timeline, call.frames, outputs);
  });
  ASSERT_FALSE(report.gaveUp) << "before cycle " << report.cycles
                              << " the unit had not answered what it was asked some cycles earlier";
  ASSERT_EQ(report.frames, total);
  // What the last cycles left to tell.
  for (vsthost::VstHost* host : hosts) host->dispatch(effIdle);
  for (DelayWatch& watch : watches) watch.Look(total);
  if (row.unitTakesItsTime) unit.Streaming().AdvanceHostClock(static_cast<double>(2 * total), kPatternUnitNet);

  // The unit blocks of the run, each asked for by its last instance.
  const std::uint64_t blocks =
      total / static_cast<std::uint64_t>(row.UnitFrames()) * static_cast<std::uint64_t>(parts.span);
  // A learning host's last block is still open where the cycles ended inside it.
  const std::uint32_t lastOpen = total % static_cast<std::uint64_t>(row.UnitFrames()) != 0 ? 1 : 0;
  const std::uint32_t last = row.Learns() ? plugins[watched]->Instance()->getBufferCount() - lastOpen
                                          : static_cast<std::uint32_t>(first + blocks - 1);
  EXPECT_TRUE(unit.WaitAnsweredThrough(last, kPatternUnitNet))
      << "the request for unit block " << last << " never came";

  // One delay, told to the host, the same for every instance; changed at most once, early,
  // by a plug-in that learns what the host processes.
  const VstInt32 delay = plugins[0]->host->effect()->initialDelay;
  const std::uint64_t learnWindow = row.Learns() ? kLearnCycles * static_cast<std::uint64_t>(row.processed) : 0;
  std::uint64_t lastChange = 0;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const DelayWatch& watch = watches[i];
    EXPECT_EQ(plugins[i]->host->effect()->initialDelay, delay) << "instance " << i;
    EXPECT_EQ(watch.last, plugins[i]->host->effect()->initialDelay) << "instance " << i << ": the delay told the host";
    EXPECT_LE(watch.changes.size(), row.DelayChanges()) << "instance " << i << ": changes of the delay told";
    for (const auto& [at, value] : watch.changes) {
      EXPECT_LE(at, learnWindow) << "instance " << i << " told " << value << " at frame " << at;
      lastChange = std::max(lastChange, at);
    }
  }
  ASSERT_GT(delay, 0);
  // Judged from the last change early enough (the rest are failures above) plus the delay
  // and two cycles.
  const std::uint64_t from = std::min(lastChange, learnWindow) + static_cast<std::uint64_t>(delay) +
                             2 * static_cast<std::uint64_t>(row.processed);
  EXPECT_LT(from + 4 * static_cast<std::uint64_t>(row.processed), total) << "the row runs long past its warm-up";

  const std::uint64_t designDelay = std::uint64_t{latency} * static_cast<std::uint64_t>(parts.frames);
  // On a link of the test's own, the kernel now and then fails to put a datagram's
  // fragments together again (several audio threads sending on one socket, one in some
  // thousand datagrams): the unit never got that audio, which the client did send. Each
  // such unit block may play silence on its instance; what the client sends is judged by
  // the sends it dropped.
  std::vector<std::uint64_t> lostOnTheWay(plugins.size(), 0);
  if (!row.link.empty()) {
    std::vector<std::uint64_t> heard(plugins.size(), 0);
    for (const auto& datagram : unit.Streaming().Recording().Received(unitcodec::DatagramKind::Audio)) {
      const auto& audio = *datagram.audio;
      if (audio.channel < heard.size() && static_cast<std::int32_t>(audio.head.sequence - first) >= 0 &&
          audio.head.sequence - first < blocks)
        ++heard[audio.channel];
    }
    for (std::size_t i = 0; i < plugins.size(); ++i) lostOnTheWay[i] = blocks - std::min(heard[i], blocks);
  }
  // An instance back from a skip or a pause, on several threads: its first block back may
  // go out behind that block's request.
  const bool returnsLate =
      row.threads > 1 && (row.skip || (row.pause && row.pause->firstCallAt > row.pause->suspendAt));
  if (row.Answers()) {
    EXPECT_EQ(static_cast<std::uint64_t>(delayBefore), designDelay) << "the delay told before the first call";
  }
  std::cout << "[ patterns ] " << row.name << ": delay " << delay << " (" << delayBefore << " before the run, latency "
            << latency << " x unit block " << parts.frames << " = " << designDelay << "), judged from frame " << from
            << " of " << total << std::endl;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const SampleTally tally = row.instrument ? records[i].CheckNotes(from, delay) : records[i].CheckEcho(from, delay);
    // The block whose request waited for an instance the host then left out reaches a unit
    // that takes its time too late for the others: one block at the start of the skip. An
    // instance back from being away holds no request back meanwhile, so on several threads
    // the host may run it after its first block's request left: that block of it is lost.
    const bool waitedForSkipped = row.skip && row.skip->instance != i && row.unitTakesItsTime;
    const bool cameBackLate = returnsLate && AwayInstance(row) == i;
    const std::uint64_t silentAllowed =
        (waitedForSkipped || cameBackLate ? static_cast<std::uint64_t>(parts.frames) : 0) +
        lostOnTheWay[i] * static_cast<std::uint64_t>(parts.frames);
    EXPECT_TRUE(tally.wrong == 0 && tally.silent <= silentAllowed)
        << "instance " << i << ": " << tally << "; first: " << tally.firstFault;
    EXPECT_GT(tally.exact, 0u) << "instance " << i;
    const SampleTally warmUp = WarmUp(records[i], row.instrument, watches[i], from);
    EXPECT_EQ(warmUp.wrong, 0u) << "instance " << i << " in the warm-up: " << warmUp
                                << "; first: " << warmUp.firstFault;
    std::cout << "[ patterns ]   instance " << i << ": " << tally;
    if (lostOnTheWay[i] > 0) std::cout << "; " << lostOnTheWay[i] << " of its unit blocks' audio lost on the way";
    if (static_cast<std::uint64_t>(delay) != designDelay) {
      // For the record: the same samples at the latency's delay in unit blocks.
      std::cout << "; at " << designDelay << ": "
                << (row.instrument ? records[i].CheckNotes(from, static_cast<std::int64_t>(designDelay))
                                   : records[i].CheckEcho(from, static_cast<std::int64_t>(designDelay)));
    }
    std::cout << "; told the host " << watches[i].reports << " times, " << watches[i].changes.size() << " changes";
    for (std::size_t k = 0; k < watches[i].changes.size() && k < 6; ++k)
      std::cout << (k == 0 ? " (" : ", ") << watches[i].changes[k].second << " at " << watches[i].changes[k].first;
    if (!watches[i].changes.empty()) std::cout << (watches[i].changes.size() > 6 ? ", ...)" : ")");
    if (row.instrument) {
      const auto [best, share] = records[i].BestNoteDelay(from, 64, 2 * static_cast<std::int64_t>(delay));
      std::cout << "; the notes sound best at " << best << " (" << share * 100.0 << " % of the sound matched)";
    }
    std::cout << std::endl;
  }

  // Where the link has room, every datagram went out.
  const std::uint64_t dropped = QuorvinClientTesting::DroppedSends() - droppedBefore;
  if (!row.link.empty()) {
    EXPECT_EQ(dropped, 0u) << "sends dropped: the send queues turned datagrams away";
  }

  // One request per unit block, in order, for the block's frames.
  const auto received = unit.Streaming().Recording().Received();
  EXPECT_EQ(received.size(), unit.Streaming().Recording().Counters().received) << "the unit kept every datagram";
  UnitBlockExpectation expected{.first = first, .frames = static_cast<std::uint16_t>(parts.frames)};
  if (row.Learns()) expected.leadFrames = static_cast<std::uint16_t>(QuorvinClient::UnitBlocksOf(row.announced).frames);
  const UnitBlockFindings findings = CheckUnitBlocks(received, expected);
  UnitBlockFindings judged = findings;
  if (returnsLate) {
    judged.lateAudio -= std::min<std::uint64_t>(judged.lateAudio, 1);
    judged.lateMidi -= std::min<std::uint64_t>(judged.lateMidi, 1);
  }
  EXPECT_TRUE(judged.Clean()) << findings;
  if (row.unitTakesItsTime) {
    // Each block asked for within its cycle: only the one that waited for an instance the
    // host then left out may wait for the next.
    std::string lateOnes;
    for (std::size_t k = 0; k < lateAsks.size() && k < 5; ++k) lateOnes += " " + std::to_string(lateAsks[k]);
    EXPECT_LE(lateAsks.size(), row.skip ? 1u : 0u) << "cycles whose block was asked for in the next:" << lateOnes;
  }
  if (row.Learns()) {
    // Every frame processed asked for once, but for the block the change of the unit block
    // cut short (asked whole, or not at all).
    const auto asked = static_cast<std::int64_t>(findings.askedFrames);
    EXPECT_LT(std::abs(asked - static_cast<std::int64_t>(total)), row.announced) << findings;
  } else {
    EXPECT_EQ(findings.requests, blocks) << findings;
  }
  std::cout << "[ patterns ]   unit: " << findings << "; " << blocks << " unit blocks of " << parts.frames
            << " due; unit waits " << report.unitWaits << ", late cycles " << report.lateCycles << "; sends dropped "
            << dropped << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Rows, PluginCallPatterns, testing::ValuesIn(PatternRows()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(WholeBudget, PluginCallPatterns, testing::ValuesIn(BudgetRows()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(BusyMachine, PluginCallPatterns, testing::ValuesIn(BusyRows()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(LargeBlockLinks, PluginCallPatterns, testing::ValuesIn(LinkRows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
