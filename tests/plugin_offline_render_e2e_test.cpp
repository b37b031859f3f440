// The streaming plug-in in a host that renders offline (an export) as fast as it goes,
// through a unit that answers each request most of the latency after it came, as a real
// unit that processes a whole block first: whether the host says so (process level 4, as
// Carla and pelorin-vst-host) or not (level 0: Ardour, its clock fresh on every query;
// Qtractor, with no time information at all), every block from the first after the
// latency to the last is exact (where a busy machine slowed a render that tells no one at
// its start, to real time's pace, its first blocks may be silent). A lost reply costs one wait of about the latency's
// time and plays silence; a unit gone costs one such wait for all its instances; the block counter's 32-bit wrap
// changes nothing. A host paced by a real clock never waits: a late reply is silence and a dropout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ParallelGraph.h"
#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "test_support.h"
#include "testing/ReplyWaits.h"

namespace e2e {
namespace {

constexpr double kExportRate = 48000.0;
// Only a safety net for waits on the unit: a busy machine may take seconds.
constexpr std::chrono::milliseconds kExportUnitNet{30000};

// The longest any wait may be given: until a unit answering within the latency must have
// answered, the latency's time after the request, with two unit blocks of slack at most.
std::uint64_t ExportWaitBoundLimit(std::uint32_t latency, VstInt32 frames, double rate = kExportRate) {
  return static_cast<std::uint64_t>((latency + 2.0) * frames * 1e6 / rate);
}

std::chrono::microseconds ExportAnswerAfter(double unitBlocks, VstInt32 frames, double rate = kExportRate) {
  return std::chrono::microseconds(static_cast<std::int64_t>(unitBlocks * frames * 1e6 / rate));
}

bool ExportSilent(const LoadedPlugin& plugin, std::size_t block) {
  const auto silent = [](const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
  };
  return silent(plugin.outLeft[block]) && silent(plugin.outRight[block]);
}

// Notes that start and end off block boundaries, some overlapping, all through the render.
std::vector<TimedNote> ExportNotes(VstInt32 frames, int blocks) {
  std::vector<TimedNote> notes;
  for (int block = 1, i = 0; block + 5 < blocks; block += 4, ++i) {
    const auto note = static_cast<unsigned char>(24 + i % 80);
    notes.push_back({block * frames + 37 + (i % 5) * 41, 0x90, note});
    notes.push_back({(block + 5) * frames + frames / 3 + i % 7, 0x80, note});
  }
  std::sort(notes.begin(), notes.end(), [](const TimedNote& a, const TimedNote& b) { return a.frame < b.frame; });
  return notes;
}

// How a render's call went: it took half its audio's time or more beyond its waits for
// replies (a busy machine held it up, also right after a wait), and whether it waited.
struct ExportCall {
  bool slow = false;
  bool waited = false;
  std::chrono::steady_clock::time_point began{}, ended{};
};

class PluginExport : public PluginHarness {
 protected:
  // The session's rate, for the instances loaded after it is set.
  double rate_ = kExportRate;

  // `count` instances of the effect (or one instrument) on unit channels 0, 1, ..., in a
  // host that answers `level` and keeps time as `mode` says, resumed and reporting a delay
  // of `latency` unit blocks (the latency is the process's: set anew for every case).
  std::vector<LoadedPlugin*> LoadInstances(simunit::SimUnit& unit, std::size_t count, bool instrument, VstInt32 level,
                                           vsthost::TimeMode mode, VstInt32 frames, std::uint32_t latency) {
    vsthost::HostSettings settings;
    settings.sampleRate = static_cast<float>(rate_);
    settings.blockSize = frames;
    settings.processLevel = level;
    const auto clock = std::make_shared<vsthost::FreshClock>();
    std::vector<LoadedPlugin*> plugins;
    for (std::size_t i = 0; i < count; ++i) {
      LoadedPlugin* plugin = LoadOnChannel(unit, static_cast<std::uint8_t>(i), instrument, settings);
      if (!plugin) return {};
      plugin->host->time().setMode(mode);
      plugin->host->time().shareClock(clock);
      plugin->host->time().setPlaying(true);
      plugin->host->resume();
      plugins.push_back(plugin);
    }
    QuorvinClient::SetBufferLatency(latency);
    for (LoadedPlugin* plugin : plugins) {
      // The new delay reaches the host from the GUI side.
      plugin->host->dispatch(effIdle);
      EXPECT_EQ(plugin->host->effect()->initialDelay, static_cast<VstInt32>(latency) * frames);
    }
    return plugins;
  }

  // Exact up to the replies its unit sent before it went (all those played before block
  // `exactBefore`), then silent to the end.
  void ExpectExactThenSilent(const LoadedPlugin& plugin, std::uint32_t latency, int exactBefore) const {
    std::size_t firstSilent = latency;
    while (firstSilent < plugin.outLeft.size() && !ExportSilent(plugin, firstSilent)) ++firstSilent;
    EXPECT_GE(firstSilent, static_cast<std::size_t>(exactBefore)) << "stream " << plugin.stream;
    std::vector<std::size_t> rest;
    for (std::size_t block = firstSilent; block < plugin.outLeft.size() && ExportSilent(plugin, block); ++block)
      rest.push_back(block);
    EXPECT_EQ(firstSilent + rest.size(), plugin.outLeft.size())
        << "stream " << plugin.stream << " plays again after silence";
    ExpectNegatedEcho(plugin, latency, latency, rest);
  }

  // As fast as the host goes: nothing here waits for the unit. Each note goes to the
  // instance it names, in the block it falls in. `calls`, if given, gets how each block's
  // call went.
  // `afterBlock`, if given, runs after each block's calls (a host keeping a pace of its own).
  void Render(const std::vector<LoadedPlugin*>& plugins, VstInt32 frames, int blocks,
              const std::vector<TimedNote>& notes = {}, std::vector<ExportCall>* calls = nullptr,
              const std::function<void(int)>& afterBlock = {}) {
    const std::chrono::duration<double> half(frames / rate_ / 2.0);
    auto began = std::chrono::steady_clock::now();
    double waitedBefore = 0.0;
    for (int block = 0; block < blocks; ++block) {
      const auto start = static_cast<int>(plugins[0]->outLeft.size()) * frames;
      for (const TimedNote& note : notes)
        if (note.frame >= start && note.frame < start + frames)
          plugins[note.from]->host->queueMidi(note.status, note.note, 100, note.frame - start);
      const std::uint64_t waits = QuorvinClientTesting::ReplyWaits();
      const auto now = std::chrono::steady_clock::now();
      // From the start of the call before to this one's, its waits left out, as the plug-in
      // sees the host's pace.
      const double waitedNow =
          QuorvinClient::WaitedSeconds(std::chrono::duration<double>(now.time_since_epoch()).count());
      if (calls && block > 0)
        calls->back().slow = now - began - std::chrono::duration<double>(waitedNow - waitedBefore) >= half;
      began = now;
      waitedBefore = waitedNow;
      RunBlock(plugins, frames);
      if (calls)
        calls->push_back({false, QuorvinClientTesting::ReplyWaits() != waits, now, std::chrono::steady_clock::now()});
      if (afterBlock) afterBlock(block);
    }
  }
};

// A render that tells no one starts as real time does, until its calls run ahead: a busy
// machine that slowed a call of its start to half its audio's time or more looked as a host
// sleeping on its schedule. Before any block waited, that left the plug-in no sign of a
// render until it ran ahead again; after a wait (the hold-up also within the call that
// waited), a hold-up that leaves it less lead than the waits took, or that happens to end
// within a cycle of the schedule, looks as a real-time host that started late or whose
// first burst outran its latency, back on time. Either way the blocks from there to the
// next that waited may be silent.
// Only the machine's slowing counts: calls from `pacedFrom` on keep a pace the test set.
// Every other block is exact.
std::vector<std::size_t> SlowStartBlocks(const std::vector<ExportCall>& calls, std::uint32_t latency,
                                         std::size_t pacedFrom = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::size_t> blocks;
  const std::size_t fast = std::min(pacedFrom, calls.size());
  std::size_t slowed = 0;
  while (slowed < fast && !calls[slowed].slow) ++slowed;
  if (slowed == fast) return blocks;
  for (std::size_t block = slowed + 1; block < calls.size(); ++block) {
    if (block >= latency) blocks.push_back(block);
    if (calls[block].waited) break;
  }
  return blocks;
}

struct ExportRow {
  std::string name;
  VstInt32 processLevel;
  vsthost::TimeMode mode;
  VstInt32 frames;
  std::uint32_t latency;     // unit blocks
  double answerAfterBlocks;  // how long after a request the unit answers it, in unit blocks
  bool instrument;
  int blocks;
  std::optional<std::uint32_t> counterBefore{};  // the block counter as the render starts
  std::size_t instances = 1;                     // on the render's one thread
  double rate = kExportRate;
};

void PrintTo(const ExportRow& row, std::ostream* out) {
  *out << row.name << ": process level " << row.processLevel << ", " << row.blocks << " blocks of " << row.frames
       << ", latency " << row.latency << ", the unit answering " << row.answerAfterBlocks << " blocks after a request"
       << (row.instrument ? ", the instrument" : "") << ", " << row.instances << " instance(s) at " << row.rate
       << " Hz";
}

class PluginExportRows : public PluginExport, public testing::WithParamInterface<ExportRow> {};

TEST_P(PluginExportRows, EveryBlockFromTheFirstAfterTheLatencyToTheLastIsExact) {
  const ExportRow& row = GetParam();
  if (row.counterBefore) QuorvinClient::SetBufferCount(*row.counterBefore);
  rate_ = row.rate;
  simunit::UnitConfig config;
  config.streaming.answerAfter = ExportAnswerAfter(row.answerAfterBlocks, row.frames, row.rate);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, row.instances, row.instrument, row.processLevel, row.mode, row.frames, row.latency);
  ASSERT_EQ(plugins.size(), row.instances);
  QuorvinClientTesting::ResetReplyWaitRecord();
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();

  const std::vector<TimedNote> notes = row.instrument ? ExportNotes(row.frames, row.blocks) : std::vector<TimedNote>{};
  std::vector<ExportCall> calls;
  Render(plugins, row.frames, row.blocks, notes, &calls);

  // A host that says it renders offline is waited for from its first block.
  const std::vector<std::size_t> slowStart =
      row.processLevel == kVstProcessLevelOffline ? std::vector<std::size_t>{} : SlowStartBlocks(calls, row.latency);
  for (const LoadedPlugin* plugin : plugins) {
    if (row.instrument) {
      ExpectPlayedLate(*plugin, RenderedLevels(notes, row.blocks * row.frames),
                       static_cast<int>(row.latency) * row.frames, slowStart);
    } else {
      ExpectNegatedEcho(*plugin, row.latency, row.latency, slowStart);
    }
  }
  RecordProperty("slow_start_blocks", std::to_string(slowStart.size()));
  if (HasFailure()) {
    // How the host's calls went, for whoever reads a failure: S slow beyond its waits, w waited.
    std::string pattern;
    for (const ExportCall& call : calls) pattern += call.slow ? 'S' : call.waited ? 'w' : '.';
    std::cout << "[ export ] " << row.name << " calls: " << pattern << std::endl;
  }
  const std::uint64_t waits = QuorvinClientTesting::ReplyWaits() - waitsBefore;
  RecordProperty("waits", std::to_string(waits));
  // At most once for each block an instance played, and never in vain.
  EXPECT_LE(waits, static_cast<std::uint64_t>(row.blocks) * row.instances);
  EXPECT_EQ(QuorvinClientTesting::ReplyWaitsTimedOut(), timedOutBefore) << "a wait ran out";
  EXPECT_LE(QuorvinClientTesting::LongestReplyWaitBoundMicroseconds(),
            ExportWaitBoundLimit(row.latency, row.frames, row.rate));
  // Information only: what played silent after the latency, and the render's time against its audio's.
  std::size_t silent = 0;
  for (const LoadedPlugin* plugin : plugins)
    for (std::size_t block = row.latency; block < plugin->outLeft.size(); ++block)
      silent += ExportSilent(*plugin, block);
  const double took = std::chrono::duration<double>(calls.back().ended - calls.front().began).count();
  const double audio = row.blocks * row.frames / row.rate;
  std::cout << "[ export ] " << row.name << ": " << silent << " of " << (row.blocks - row.latency) * row.instances
            << " blocks after the latency silent (" << slowStart.size() << " excused as a slow start), " << waits
            << " waits, " << took << " s for " << audio << " s of audio" << std::endl;
}

constexpr VstInt32 kLevelOffline = kVstProcessLevelOffline;
constexpr VstInt32 kLevelRealtime = kVstProcessLevelRealtime;
constexpr VstInt32 kLevelUnknown = kVstProcessLevelUnknown;
constexpr auto kFreshClock = vsthost::TimeMode::AdvancingNanosPerCall;  // as Ardour
constexpr auto kNoTime = vsthost::TimeMode::Null;                       // as Qtractor, which gives no nanoseconds
constexpr auto kBlockClock = vsthost::TimeMode::Advancing;

INSTANTIATE_TEST_SUITE_P(
    Rows, PluginExportRows,
    testing::Values(
        ExportRow{"ArdourExport", kLevelUnknown, kFreshClock, 1024, 8, 0.5 * 8, false, 120},
        ExportRow{"ArdourExportLatency2", kLevelUnknown, kFreshClock, 1024, 2, 0.5 * 2, false, 120},
        ExportRow{"ArdourExportUnitWithinABlock", kLevelUnknown, kFreshClock, 256, 8, 0.9, false, 300},
        ExportRow{"ArdourExportInstrument", kLevelUnknown, kFreshClock, 1024, 2, 0.5 * 2, true, 120},
        ExportRow{"QtractorExport", kLevelUnknown, kNoTime, 1024, 8, 0.5 * 8, false, 120},
        ExportRow{"QtractorExportLatency2", kLevelUnknown, kNoTime, 1024, 2, 0.5 * 2, false, 120},
        ExportRow{"QtractorExportInstrument", kLevelUnknown, kNoTime, 1024, 8, 0.5 * 8, true, 120},
        ExportRow{"ArdourExportUnitFourPeriodsLate", kLevelUnknown, kFreshClock, 256, 8, 4.0, false, 300},
        // Instances on one thread: the host's pace, not each instance's.
        ExportRow{"ArdourExport96kHz", kLevelUnknown, kFreshClock, 1024, 8, 4.0, false, 240, {}, 1, 96000.0},
        ExportRow{"ArdourExport96kHzAt256", kLevelUnknown, kFreshClock, 256, 8, 4.0, false, 600, {}, 1, 96000.0},
        ExportRow{"ArdourExportFourOnOneThread", kLevelUnknown, kFreshClock, 256, 8, 4.0, false, 300, {}, 4},
        ExportRow{"QtractorExportFourOnOneThread", kLevelUnknown, kNoTime, 1024, 8, 0.5 * 8, false, 120, {}, 4},
        // MusE's bounce says real time and gives no nanoseconds.
        ExportRow{"MusEBounce", kLevelRealtime, kNoTime, 1024, 8, 0.5 * 8, false, 120},
        ExportRow{"MusEBounceLatency2", kLevelRealtime, kNoTime, 256, 2, 0.9, false, 300},
        ExportRow{"MusEBounceInstrument", kLevelRealtime, kNoTime, 1024, 8, 0.5 * 8, true, 120},
        ExportRow{"MusEBounceFourOnOneThread", kLevelRealtime, kNoTime, 256, 8, 4.0, false, 300, {}, 4},
        ExportRow{"TheHostSaysOffline", kLevelOffline, kBlockClock, 1024, 8, 0.5 * 8, false, 120},
        ExportRow{"TheHostSaysOfflineLatency2", kLevelOffline, kBlockClock, 1024, 2, 0.9 * 2, false, 120},
        // A few blocks before the 32-bit block counter wraps.
        ExportRow{"AcrossTheCounterWrap", kLevelOffline, kBlockClock, 256, 8, 0.5 * 8, false, 120, 0xFFFFFFFFu - 20}),
    [](const auto& info) { return info.param.name; });

TEST_F(PluginExport, ALostReplyIsSilenceAfterAWaitOfAboutTheLatencyAndEveryOtherBlockIsExact) {
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr int kBlocks = 400;
  constexpr std::uint32_t kLostEvery = 150;
  simunit::UnitConfig config;
  // Half the latency, as a unit four periods late at a latency of eight: the other blocks
  // must stay exact on a busy machine too, which delays the unit's answers now and then.
  config.streaming.answerAfter = ExportAnswerAfter(0.5 * kLatency, kFrames);
  simunit::SimUnit& unit = StartUnit(config);
  unit.Streaming().AddFault({.kind = simunit::FaultKind::Drop, .every = kLostEvery});
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, 1, false, kLevelOffline, kBlockClock, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), 1u);
  QuorvinClientTesting::ResetReplyWaitRecord();
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();

  Render(plugins, kFrames, kBlocks);

  // One reply a request, answered in the order they came: the replies lost are those to
  // the requests of blocks 149, 299, ..., played the latency later.
  std::vector<std::size_t> lost;
  for (std::size_t asked = kLostEvery - 1; asked + kLatency < kBlocks; asked += kLostEvery)
    lost.push_back(asked + kLatency);
  ASSERT_EQ(lost.size(), 2u);
  ExpectNegatedEcho(*plugins[0], kLatency, kLatency, lost);
  for (std::size_t block : lost) EXPECT_TRUE(ExportSilent(*plugins[0], block)) << "block " << block;
  EXPECT_EQ(unit.Streaming().Recording().Counters().dropped, lost.size());
  EXPECT_EQ(QuorvinClientTesting::ReplyWaitsTimedOut() - timedOutBefore, lost.size());
  EXPECT_LE(QuorvinClientTesting::LongestReplyWaitBoundMicroseconds(), ExportWaitBoundLimit(kLatency, kFrames));
}

// Each unit gone costs one bounded wait for all its instances, however many units: their
// waits taking turns must not make each other's count again. Four instances on one unit,
// or two on each of two.
class PluginExportUnitsGone : public PluginExport, public testing::WithParamInterface<std::size_t> {};

TEST_P(PluginExportUnitsGone, EachCostsOneBoundedWaitForAllItsInstancesAndTheRestIsSilence) {
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr std::size_t kInstances = 4;
  constexpr int kBlocksBefore = 60, kBlocksAfter = 40;
  const std::size_t units = GetParam();
  simunit::UnitConfig config;
  // Half the latency, as a unit four periods late at a latency of eight: the other blocks
  // must stay exact on a busy machine too, which delays the unit's answers now and then.
  config.streaming.answerAfter = ExportAnswerAfter(0.5 * kLatency, kFrames);
  std::vector<simunit::SimUnit*> started;
  std::vector<LoadedPlugin*> plugins;
  for (std::size_t i = 0; i < units; ++i) {
    started.push_back(&StartUnit(config));
    const std::vector<LoadedPlugin*> on =
        LoadInstances(*started.back(), kInstances / units, false, kLevelOffline, kBlockClock, kFrames, kLatency);
    plugins.insert(plugins.end(), on.begin(), on.end());
  }
  ASSERT_EQ(plugins.size(), kInstances);
  QuorvinClientTesting::ResetReplyWaitRecord();
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();

  Render(plugins, kFrames, kBlocksBefore);
  for (simunit::SimUnit* unit : started) unit->Stop();
  Render(plugins, kFrames, kBlocksAfter);

  EXPECT_EQ(QuorvinClientTesting::ReplyWaitsTimedOut() - timedOutBefore, units);
  EXPECT_LE(QuorvinClientTesting::LongestReplyWaitBoundMicroseconds(), ExportWaitBoundLimit(kLatency, kFrames));
  for (const LoadedPlugin* plugin : plugins) ExpectExactThenSilent(*plugin, kLatency, kBlocksBefore);
}

INSTANTIATE_TEST_SUITE_P(Units, PluginExportUnitsGone, testing::Values(std::size_t{1}, std::size_t{2}));

// An export started right after real-time play, the transport moved to the export's start:
// four instances on one thread, the host saying 0 with a clock fresh on every query (as
// Ardour), the unit four periods late. The pause is no stall the export owes: every block
// of the export from the first after the latency is exact.
class PluginExportAfterPlay : public PluginExport, public testing::WithParamInterface<int> {};

TEST_P(PluginExportAfterPlay, TheExportIsExactFromItsFirstBlock) {
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr std::size_t kInstances = 4;
  constexpr int kPlayBlocks = 100, kExportBlocks = 300;
  simunit::UnitConfig config;
  config.streaming.answerAfter = ExportAnswerAfter(0.5 * kLatency, kFrames);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, kInstances, false, kLevelUnknown, kFreshClock, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), kInstances);
  const std::chrono::duration<double> period(kFrames / kExportRate);
  const auto start = std::chrono::steady_clock::now();
  for (int block = 0; block < kPlayBlocks; ++block) {
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * block));
    RunBlock(plugins, kFrames);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  for (LoadedPlugin* plugin : plugins) plugin->host->time().jump(-kPlayBlocks * kFrames);
  std::vector<ExportCall> calls(kPlayBlocks);
  Render(plugins, kFrames, kExportBlocks, {}, &calls);

  std::vector<std::size_t> slowStart;
  for (std::size_t block : SlowStartBlocks(std::vector<ExportCall>(calls.begin() + kPlayBlocks, calls.end()), kLatency))
    slowStart.push_back(block + kPlayBlocks);
  for (const LoadedPlugin* plugin : plugins) ExpectNegatedEcho(*plugin, kPlayBlocks + kLatency, kLatency, slowStart);
  RecordProperty("slow_start_blocks", std::to_string(slowStart.size()));
  if (HasFailure()) {
    // How the export's calls went: S slow without a wait, w waited.
    std::string pattern;
    for (std::size_t block = kPlayBlocks; block < calls.size(); ++block)
      pattern += calls[block].slow ? 'S' : calls[block].waited ? 'w' : '.';
    std::cout << "[ export ] after " << GetParam() << " ms, calls: " << pattern << std::endl;
  }
}

INSTANTIATE_TEST_SUITE_P(GapMs, PluginExportAfterPlay, testing::Values(100, 300, 800));

// A render little faster than real time after its start that a busy machine holds up now and
// then, from 20 to 400 ms, as Ardour's export on a loaded machine: a hold-up takes from its
// lead, never makes it real time, and every block from the first after the latency is exact.
class PluginExportOnTime : public PluginExport {};

TEST_F(PluginExportOnTime, ARenderHeldUpNowAndThenStaysExact) {
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr int kBlocks = 750;
  constexpr int kHeldEvery = 180;
  constexpr double kSpeed = 1.75;
  constexpr int kFastStart = 40;
  // The slowest pace ahead of real time a run of this render proves anything at.
  constexpr double kSlowestAhead = 1.2;
  simunit::UnitConfig config;
  // Five periods late: a render at this speed outruns it, so that blocks must wait.
  config.streaming.answerAfter = ExportAnswerAfter(5.0, kFrames);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, 2, false, kLevelUnknown, kFreshClock, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), 2u);
  QuorvinClientTesting::ResetReplyWaitRecord();
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();
  const std::chrono::duration<double> step(kFrames / kExportRate / kSpeed);
  const std::chrono::milliseconds holds[] = {std::chrono::milliseconds(20), std::chrono::milliseconds(150),
                                             std::chrono::milliseconds(400), std::chrono::milliseconds(60)};
  std::vector<ExportCall> calls;
  auto due = std::chrono::steady_clock::now();
  Render(plugins, kFrames, kBlocks, {}, &calls, [&](int block) {
    // It starts as fast as it goes, as an export does, then keeps its pace.
    if (block < kFastStart) return;
    due = std::max(due + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step),
                   std::chrono::steady_clock::now());
    if (block % kHeldEvery == kHeldEvery / 2) due += holds[(block / kHeldEvery) % 4];
    std::this_thread::sleep_until(due);
  });
  EXPECT_GT(QuorvinClientTesting::ReplyWaits(), 0u) << "the render never waited";
  EXPECT_EQ(QuorvinClientTesting::ReplyWaitsTimedOut(), timedOutBefore) << "a wait ran out";
  // The render owes its blocks only while it runs ahead of real time between the hold-ups:
  // a machine so busy that it kept the render to real time's pace for half a second made it
  // real time, and the run proves nothing.
  const auto held = [&](std::size_t block) {
    return block % kHeldEvery == kHeldEvery / 2 ? std::chrono::duration<double>(holds[(block / kHeldEvery) % 4])
                                                : std::chrono::duration<double>(0);
  };
  constexpr std::size_t kWindow = 96;  // half a second of audio
  const double audio = kFrames / kExportRate;
  for (std::size_t from = kFastStart; from + kWindow < calls.size(); ++from) {
    std::chrono::duration<double> own(0);
    for (std::size_t block = from; block < from + kWindow; ++block) {
      own += calls[block + 1].began - calls[block].began - held(block);
      if (calls[block].waited) own -= calls[block].ended - calls[block].began;
    }
    if (own.count() * kSlowestAhead > kWindow * audio)
      GTEST_SKIP() << "the machine kept the render to " << kWindow * audio / own.count()
                   << " times real time's pace from block " << from;
  }
  const std::vector<std::size_t> slowStart = SlowStartBlocks(calls, kLatency, kFastStart);
  for (const LoadedPlugin* plugin : plugins) ExpectNegatedEcho(*plugin, kLatency, kLatency, slowStart);
}

// The destination automated during an export, as Ardour plays automation: the blocks asked
// of the old destination are answered there, those after it by the new one, and not a
// sample is lost at either change.
TEST_F(PluginExport, ADestinationChangedDuringTheRenderCostsNoAudio) {
  constexpr VstInt32 kFrames = 1024;
  constexpr std::uint32_t kLatency = 8;
  constexpr int kBlocks = 120;
  // Effect destinations 0-18 over the parameter's range.
  const auto destination = [](int channel) { return (static_cast<float>(channel) + 0.5f) / 19.0f; };
  simunit::UnitConfig config;
  config.streaming.answerAfter = ExportAnswerAfter(0.5 * kLatency, kFrames);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, 2, false, kLevelUnknown, kFreshClock, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), 2u);
  const auto move = [&](LoadedPlugin& plugin, int channel) {
    AEffect* effect = plugin.host->effect();
    effect->setParameter(effect, 0, destination(channel));
  };
  std::vector<ExportCall> calls;
  Render(plugins, kFrames, kBlocks, {}, &calls, [&](int block) {
    if (block == 40) move(*plugins[0], 5);
    if (block == 80) move(*plugins[1], 9);
    if (block == 100) move(*plugins[0], 0);
  });
  const std::vector<std::size_t> slowStart = SlowStartBlocks(calls, kLatency);
  for (const LoadedPlugin* plugin : plugins) ExpectNegatedEcho(*plugin, kLatency, kLatency, slowStart);
}

// A unit held up longer than a wait (a busy machine): the wait runs out, the blocks it
// missed are silent, and the render, no longer waiting, runs ahead of every reply that
// comes after. That the unit answers again, too late to play, is enough: the render waits
// again and is exact from there to its end.
TEST_F(PluginExport, AUnitHeldUpPastAWaitCostsItsBlocksAndTheRenderWaitsAgainOnceItAnswers) {
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr int kBlocksBefore = 60, kBlocksHeld = 20, kBlocksAfter = 2000;
  simunit::UnitConfig config;
  config.streaming.answerAfter = ExportAnswerAfter(1.0, kFrames);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, 1, false, kLevelOffline, kBlockClock, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), 1u);
  QuorvinClientTesting::ResetReplyWaitRecord();
  const std::uint64_t timedOutBefore = QuorvinClientTesting::ReplyWaitsTimedOut();

  Render(plugins, kFrames, kBlocksBefore);
  unit.Streaming().Stall();
  Render(plugins, kFrames, kBlocksHeld);
  unit.Streaming().Release();
  Render(plugins, kFrames, kBlocksAfter);

  // The held-up wait ran out; a block whose reply the render outran may cost another.
  EXPECT_GE(QuorvinClientTesting::ReplyWaitsTimedOut() - timedOutBefore, 1u);
  const LoadedPlugin& plugin = *plugins[0];
  std::size_t firstSilent = kLatency;
  while (firstSilent < plugin.outLeft.size() && !ExportSilent(plugin, firstSilent)) ++firstSilent;
  // Requests still on their way to the unit as it was held up went unanswered too.
  EXPECT_LE(firstSilent, static_cast<std::size_t>(kBlocksBefore + kLatency));
  std::size_t lastSilent = plugin.outLeft.size() - 1;
  while (lastSilent > firstSilent && !ExportSilent(plugin, lastSilent)) --lastSilent;
  ASSERT_LT(lastSilent, firstSilent + kBlocksAfter / 2) << "the render did not wait again";
  std::vector<std::size_t> silent;
  for (std::size_t block = firstSilent; block <= lastSilent; ++block) silent.push_back(block);
  ExpectNegatedEcho(plugin, kLatency, kLatency, silent);
}

// The host sets a smaller block size in the middle of an export (suspended, the size set,
// resumed), four instances on one thread: the stream starts afresh at the new size, its
// first latency's blocks silent, and every block after them is exact on every instance.
TEST_F(PluginExport, ABlockSizeChangedMidExportStartsAfreshAndStaysExact) {
  constexpr VstInt32 kLarge = 1024, kSmall = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr std::size_t kInstances = 4;
  constexpr int kLargeBlocks = 60, kSmallBlocks = 240;
  simunit::UnitConfig config;
  config.streaming.answerAfter = ExportAnswerAfter(0.5 * kLatency, kSmall);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, kInstances, false, kLevelUnknown, kFreshClock, kLarge, kLatency);
  ASSERT_EQ(plugins.size(), kInstances);
  std::vector<ExportCall> calls;
  Render(plugins, kLarge, kLargeBlocks, {}, &calls);
  for (LoadedPlugin* plugin : plugins) {
    plugin->host->suspend();
    plugin->host->setBlockSize(kSmall);
    plugin->host->resume();
  }
  Render(plugins, kSmall, kSmallBlocks, {}, &calls);
  // The blocks of the old size still under way when it changed have no place at the new one.
  std::vector<std::size_t> allowed = SlowStartBlocks(calls, kLatency);
  for (std::size_t block = kLargeBlocks; block < kLargeBlocks + kLatency; ++block) allowed.push_back(block);
  for (const LoadedPlugin* plugin : plugins) ExpectNegatedEcho(*plugin, kLatency, kLatency, allowed);
  if (HasFailure()) {
    std::string pattern;
    for (const ExportCall& call : calls) pattern += call.slow ? 'S' : call.waited ? 'w' : '.';
    std::cout << "[ export ] calls: " << pattern << std::endl;
  }
}

// The same host calls with a quarter of the size in the middle of the export without telling
// (no suspend, no new size): the calls are parts of blocks of the size told, so every sample
// after the first latency still plays at the delay reported, none silent.
TEST_F(PluginExport, CallsOfAQuarterOfTheSizeToldMidExportStayAtTheDelayReported) {
  constexpr VstInt32 kLarge = 1024, kSmall = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr std::size_t kInstances = 4;
  simunit::UnitConfig config;
  config.streaming.answerAfter = ExportAnswerAfter(0.5 * kLatency, kSmall);
  simunit::SimUnit& unit = StartUnit(config);
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, kInstances, false, kLevelUnknown, kFreshClock, kLarge, kLatency);
  ASSERT_EQ(plugins.size(), kInstances);
  const VstInt32 reported = plugins[0]->host->effect()->initialDelay;
  std::vector<ExportCall> calls;
  Render(plugins, kLarge, 60, {}, &calls);
  Render(plugins, kSmall, 240, {}, &calls);
  for (const LoadedPlugin* plugin : plugins) {
    EXPECT_EQ(plugin->host->effect()->initialDelay, reported);
    std::vector<float> in, out;
    for (std::size_t block = 0; block < plugin->outLeft.size(); ++block) {
      in.insert(in.end(), plugin->inLeft[block].begin(), plugin->inLeft[block].end());
      out.insert(out.end(), plugin->outLeft[block].begin(), plugin->outLeft[block].end());
    }
    std::size_t silent = 0, wrong = 0, firstFault = 0;
    for (auto t = static_cast<std::size_t>(reported); t < out.size(); ++t) {
      if (out[t] == -in[t - static_cast<std::size_t>(reported)]) continue;
      if (silent + wrong == 0) firstFault = t;
      ++(out[t] == 0.0f ? silent : wrong);
    }
    EXPECT_EQ(wrong, 0u) << "stream " << plugin->stream << ", first at sample " << firstFault;
    EXPECT_EQ(silent, 0u) << "stream " << plugin->stream << ", first at sample " << firstFault;
  }
}

// The destination changed in real-time play, the unit keeping pace: the blocks already
// asked of the old destination are played from there; nothing waits, nothing is lost.
TEST_F(PluginExport, ADestinationChangedInRealTimePlayCostsNoAudio) {
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr std::uint64_t kCycles = 60, kMoveAt = 30, kBehind = kLatency / 2;
  testsupport::CheckSafetyNet(kExportUnitNet);
  simunit::SimUnit& unit = StartUnit();
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, 1, false, kLevelUnknown, kBlockClock, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), 1u);
  LoadedPlugin* plugin = plugins[0];
  QuorvinInstance* instance = plugin->Instance();
  std::vector<std::uint32_t> asked;
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
  vsthost::ParallelGraph::Plan plan;
  plan.cycles = kCycles;
  plan.calls = vsthost::CallPattern(kFrames);
  plan.awaitUnit = [&](std::uint64_t cycle) {
    using vsthost::ParallelGraph;
    asked.push_back(instance->getBufferCount());
    if (cycle == kMoveAt) plugin->host->effect()->setParameter(plugin->host->effect(), 0, 7.5f / 19.0f);
    if (cycle < kBehind || unit.WaitAnsweredThrough(asked[cycle - kBehind], std::chrono::milliseconds(0)))
      return ParallelGraph::UnitWait::NotNeeded;
    return unit.WaitAnsweredThrough(asked[cycle - kBehind], kExportUnitNet) ? ParallelGraph::UnitWait::Waited
                                                                            : ParallelGraph::UnitWait::GaveUp;
  };
  vsthost::ParallelGraph graph({plugin->host.get()}, plan);
  const vsthost::ParallelGraph::Report report =
      graph.run([&](const vsthost::ParallelGraph::Call& call) { plugin->Process(call.frames); });
  ASSERT_EQ(report.cycles, kCycles) << "the unit fell behind";
  EXPECT_EQ(instance->getAudioChannel(), 7);
  ExpectNegatedEcho(*plugin, kLatency, kLatency);
  EXPECT_EQ(QuorvinClientTesting::ReplyWaits(), waitsBefore);
}

struct RealTimeRow {
  std::string name;
  VstInt32 processLevel;
  double clockSpeed;  // how much faster than real time the host's clock shows it running
  vsthost::TimeMode mode;
};

void PrintTo(const RealTimeRow& row, std::ostream* out) {
  *out << row.name << ": process level " << row.processLevel << ", the clock at " << row.clockSpeed << "x";
}

class PluginRealTimePlay : public PluginExport, public testing::WithParamInterface<RealTimeRow> {};

TEST_P(PluginRealTimePlay, ALateReplyIsSilenceAndADropoutAndNothingWaitsForIt) {
  const RealTimeRow& row = GetParam();
  constexpr VstInt32 kFrames = 256;
  constexpr std::uint32_t kLatency = 8;
  constexpr std::uint64_t kCycles = 42, kLateAt = 30;
  testsupport::CheckSafetyNet(kExportUnitNet);
  simunit::SimUnit& unit = StartUnit();
  const std::vector<LoadedPlugin*> plugins =
      LoadInstances(unit, 1, false, row.processLevel, row.mode, kFrames, kLatency);
  ASSERT_EQ(plugins.size(), 1u);
  LoadedPlugin* plugin = plugins[0];
  plugin->host->time().setRenderSpeed(row.clockSpeed);
  QuorvinInstance* instance = plugin->Instance();

  // Each cycle due a period after the one before, by the steady clock, as a device paces a
  // host. The unit keeps pace: when a cycle is due, it has answered the block asked half the
  // latency before, or the machine is busy and the host waits for it, then goes on from
  // there. Connected after 20 blocks.
  constexpr std::uint64_t kBehind = kLatency / 2;
  std::vector<std::uint32_t> asked;
  std::size_t lateCall = 0;
  const std::uint64_t waitsBefore = QuorvinClientTesting::ReplyWaits();
  vsthost::ParallelGraph::Plan plan;
  plan.cycles = kCycles;
  plan.calls = vsthost::CallPattern(kFrames);
  std::optional<std::uint64_t> waitedBy;  // the first cycle by whose end a block had waited
  plan.awaitUnit = [&](std::uint64_t cycle) {
    using vsthost::ParallelGraph;
    if (!waitedBy && QuorvinClientTesting::ReplyWaits() != waitsBefore) waitedBy = cycle - 1;
    asked.push_back(instance->getBufferCount());
    ParallelGraph::UnitWait wait = ParallelGraph::UnitWait::NotNeeded;
    if (cycle >= kBehind && !unit.WaitAnsweredThrough(asked[cycle - kBehind], std::chrono::milliseconds(0)))
      wait = unit.WaitAnsweredThrough(asked[cycle - kBehind], kExportUnitNet) ? ParallelGraph::UnitWait::Waited
                                                                              : ParallelGraph::UnitWait::GaveUp;
    if (cycle == kLateAt) {
      EXPECT_FALSE(QuorvinClient::AudioDropouts());
      // The unit holds this cycle's reply until long after the run.
      unit.Streaming().AddFault({.kind = simunit::FaultKind::Delay, .sequence = asked.back() + 1, .amount = 1000});
      lateCall = plugin->outLeft.size() + kLatency;
    }
    return wait;
  };
  vsthost::ParallelGraph graph({plugin->host.get()}, plan);
  const vsthost::ParallelGraph::Report report =
      graph.run([&](const vsthost::ParallelGraph::Call& call) { plugin->Process(call.frames); });
  ASSERT_EQ(report.cycles, kCycles) << "the unit fell behind";
  RecordProperty("unitWaits", std::to_string(report.unitWaits));

  ASSERT_EQ(plugin->outLeft.size(), kCycles);
  EXPECT_TRUE(ExportSilent(*plugin, lateCall)) << "the late block plays silence";
  ExpectNegatedEcho(*plugin, 20, kLatency, {lateCall});
  EXPECT_TRUE(QuorvinClient::AudioDropouts());
  EXPECT_EQ(QuorvinClientTesting::ReplyWaits(), waitsBefore)
      << "a block waited in real time, first by the end of cycle " << waitedBy.value_or(kCycles - 1);
  // The calls returned while the unit still held the reply.
  EXPECT_EQ(unit.Streaming().Recording().Counters().delayed, 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PluginRealTimePlay,
                         testing::Values(RealTimeRow{"ARealTimeClock", kLevelUnknown, 1.0, kBlockClock},
                                         RealTimeRow{"AClockFreshOnEveryQuery", kLevelUnknown, 1.0, kFreshClock},
                                         RealTimeRow{"TheHostSaysRealTimeWhateverItsClock", kVstProcessLevelRealtime,
                                                     10.0, kBlockClock},
                                         RealTimeRow{"NoTimeInformation", kVstProcessLevelUser, 1.0, kNoTime}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
