// The streaming plug-in in a host with a parallel process graph, as Linux hosts run
// it: several instances in one process, each cycle's blocks on several audio threads in
// any order, paced by the audio clock and never waiting for the unit, MIDI before every
// block, the processing lock on or off, and one instance left out for a stretch of
// cycles without being suspended. Every block of every instance plays exactly what the
// unit made of its input `latency` blocks earlier, and the unit is asked once per block.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ParallelGraph.h"
#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "scoped_variable.h"
#include "test_support.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;
using vsthost::ParallelGraph;

constexpr float kGraphRate = 48000.0f;
constexpr int kGraphFrames = 256;
constexpr std::uint64_t kGraphCycles = 300;
// The adapter's host coalesces pieces of 64 frames into its declared block of 512.
constexpr int kGraphCoalescedBlock = 512;
constexpr int kGraphPiece = 64;
// Instance 1 is left out of cycles 100 to 149.
constexpr ParallelGraph::Skip kGraphSkip{1, 100, 150};
// Only a safety net for a unit that lags on a busy machine.
constexpr std::chrono::milliseconds kGraphUnitNet{30000};

struct GraphRow {
  std::string name;
  std::size_t threads = 4;
  bool midi = false;
  bool lock = true;
  bool skip = false;
  std::size_t instances = 4;
  bool instrument = false;
  bool coalescing = false;
  std::uint32_t counterBefore = 0;  // the shared block counter before the first cycle
};

void PrintTo(const GraphRow& row, std::ostream* out) {
  *out << row.name << ": " << row.instances << (row.instrument ? " instruments" : " effects") << ", " << row.threads
       << " threads, MIDI " << (row.midi ? "on" : "off") << ", lock " << (row.lock ? "on" : "off")
       << (row.skip ? ", one skipped" : "") << (row.coalescing ? ", coalescing" : "") << ", counter from "
       << row.counterBefore;
}

std::vector<GraphRow> GraphRows() {
  std::vector<GraphRow> rows;
  for (std::size_t threads : {1, 4})
    for (bool midi : {false, true})
      for (bool lock : {true, false})
        for (bool skip : {false, true}) {
          const std::string name = "T" + std::to_string(threads) + (midi ? "_Midi" : "_NoMidi") +
                                   (lock ? "_Lock" : "_NoLock") + (skip ? "_Skip" : "");
          rows.push_back({.name = name, .threads = threads, .midi = midi, .lock = lock, .skip = skip});
        }
  rows.push_back({.name = "Eight_T4_Midi_Lock", .midi = true, .instances = 8});
  rows.push_back({.name = "Instrument_T4_Lock", .midi = true, .instrument = true});
  rows.push_back({.name = "Instrument_T4_NoLock", .midi = true, .lock = false, .instrument = true});
  rows.push_back({.name = "Coalescing_T4_Midi_Lock", .midi = true, .coalescing = true});
  rows.push_back({.name = "Wrap_T4_NoMidi_Lock", .counterBefore = 0xFFFFFFFFu - 40});
  return rows;
}

bool GraphSilent(const std::vector<float>& samples) {
  for (float sample : samples)
    if (sample != 0.0f) return false;
  return true;
}

std::size_t GraphSilentBlocks(const LoadedPlugin& plugin, std::size_t from) {
  std::size_t silent = 0;
  for (std::size_t block = from; block < plugin.outLeft.size(); ++block)
    silent += GraphSilent(plugin.outLeft[block]) && GraphSilent(plugin.outRight[block]);
  return silent;
}

// Waits, with a safety net, until the unit has answered block `sequence` (or a later one).
ParallelGraph::UnitWait AwaitGraphUnit(const simunit::SimUnit& unit, std::uint32_t sequence) {
  if (unit.WaitAnsweredThrough(sequence, std::chrono::milliseconds(0))) return ParallelGraph::UnitWait::NotNeeded;
  return unit.WaitAnsweredThrough(sequence, kGraphUnitNet) ? ParallelGraph::UnitWait::Waited
                                                           : ParallelGraph::UnitWait::GaveUp;
}

// Each block from `first` on asked for once, in order; what differs, otherwise.
void ExpectOneRequestPerBlock(const simunit::SimUnit& unit, std::uint32_t first, std::uint64_t blocks) {
  const auto requests = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
  std::map<std::uint32_t, int> asked;
  for (const auto& request : requests) ++asked[request.request->head.sequence];
  std::vector<std::string> wrong;
  for (std::uint64_t i = 0; i < blocks; ++i) {
    const auto sequence = static_cast<std::uint32_t>(first + i);
    const int times = asked[sequence];
    asked.erase(sequence);
    if (times != 1) wrong.push_back("block " + std::to_string(sequence) + " asked " + std::to_string(times) + " times");
  }
  for (const auto& [sequence, times] : asked)
    wrong.push_back("block " + std::to_string(sequence) + " outside the run asked " + std::to_string(times) + " times");
  EXPECT_EQ(requests.size(), blocks) << "requests the unit received";
  for (std::size_t i = 0; i < wrong.size() && i < 5; ++i) ADD_FAILURE() << wrong[i];
  if (!wrong.empty()) return;
  for (std::size_t i = 0; i < requests.size(); ++i)
    ASSERT_EQ(requests[i].request->head.sequence, static_cast<std::uint32_t>(first + i)) << "request " << i;
}

// The instance left out of cycles [from, to) sent nothing for them; it was never
// suspended, so its channel stayed in the requests and the unit answered those blocks
// with silence. Each block it was processed in, from `latency` on, is therefore the
// negated input of the cycle `latency` earlier, or exact silence when it was left out of
// that cycle: with a stretch longer than the latency, the first `latency` blocks after it
// rejoins are silent and every later one is its echo. Its first block back may be silent
// too: away, it held no request back, so the host may run it after that block's request
// left. The silent blocks it should not have.
std::size_t ExpectEchoAroundSkip(const LoadedPlugin& plugin, const std::vector<std::uint64_t>& cycles,
                                 std::uint64_t latency) {
  std::map<std::uint64_t, std::size_t> blockOf;
  for (std::size_t block = 0; block < cycles.size(); ++block) blockOf[cycles[block]] = block;
  std::size_t wronglySilent = 0;
  int failures = 0;
  for (std::size_t block = 0; block < plugin.outLeft.size() && failures < 5; ++block) {
    if (cycles[block] < latency) continue;
    const std::uint64_t source = cycles[block] - latency;
    const auto& outL = plugin.outLeft[block];
    const auto& outR = plugin.outRight[block];
    bool exact = true;
    if (source >= kGraphSkip.from && source < kGraphSkip.to) {
      exact = GraphSilent(outL) && GraphSilent(outR);
    } else if (source == kGraphSkip.to && GraphSilent(outL) && GraphSilent(outR)) {
      exact = true;
    } else {
      const std::size_t sent = blockOf.at(source);
      for (std::size_t i = 0; i < outL.size() && exact; ++i)
        exact = outL[i] == -plugin.inLeft[sent][i] && outR[i] == -plugin.inRight[sent][i];
      wronglySilent += !exact && GraphSilent(outL) && GraphSilent(outR);
    }
    if (exact) continue;
    ++failures;
    ADD_FAILURE() << "stream " << plugin.stream << " cycle " << cycles[block] << " is not what cycle " << source
                  << " gave" << (GraphSilent(outL) ? " (silent)" : "") << ", first sample " << outL[0];
  }
  return wronglySilent;
}

// What one instrument was sent: its note from the pair's on frame to its off frame of every block.
std::vector<TimedNote> GraphNotes(unsigned char note, const ParallelGraph::EveryCallNote& pair, std::uint64_t cycles) {
  std::vector<TimedNote> notes;
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    const int start = static_cast<int>(cycle) * kGraphFrames;
    notes.push_back({start + pair.onFrame, 0x90, note});
    notes.push_back({start + pair.offFrame, 0x80, note});
  }
  return notes;
}

class PluginParallelGraph : public PluginHarness, public testing::WithParamInterface<GraphRow> {
 protected:
  // Instance i streams on unit channel i; the instruments send their notes there.
  std::vector<LoadedPlugin*> LoadInstances(simunit::SimUnit& unit, const GraphRow& row) {
    vsthost::HostSettings settings;
    settings.sampleRate = kGraphRate;
    settings.blockSize = row.coalescing ? kGraphCoalescedBlock : kGraphFrames;
    if (row.coalescing) settings.product = "Rendaro2";
    std::vector<LoadedPlugin*> plugins;
    for (std::size_t i = 0; i < row.instances; ++i) {
      LoadedPlugin* plugin = LoadOnChannel(unit, static_cast<std::uint8_t>(i), row.instrument, settings);
      if (!plugin) return {};
      plugin->host->resume();
      plugins.push_back(plugin);
    }
    return plugins;
  }
};

TEST_P(PluginParallelGraph, EveryBlockOfEveryInstanceIsExactAndTheUnitIsAskedOncePerBlock) {
  const GraphRow& row = GetParam();
  testsupport::CheckSafetyNet(kGraphUnitNet);
  // Read as the first instance is built, and off for the rest of the process.
  std::optional<testsupport::ScopedVariable> lockOff;
  if (!row.lock) lockOff.emplace("QUORVIN_DISABLE_PROCESS_LOCK", "1");
  QuorvinClient::SetBufferCount(row.counterBefore);
  simunit::SimUnit& unit = StartUnit();
  const std::vector<LoadedPlugin*> plugins = LoadInstances(unit, row);
  ASSERT_EQ(plugins.size(), row.instances);
  const std::uint32_t latency = QuorvinClient::BufferLatency();
  ASSERT_GT(latency, 2u);

  // Coalescing, the counter moves once per declared block of eight pieces.
  const int frames = row.coalescing ? kGraphPiece : kGraphFrames;
  const std::uint64_t pieces = row.coalescing ? kGraphCoalescedBlock / kGraphPiece : 1;
  const std::uint64_t cycles = row.coalescing ? 40 * pieces : kGraphCycles;
  const std::uint64_t blocks = cycles / pieces;
  const std::uint32_t first = row.counterBefore + 1;
  // The effect's note pair ends where it starts, so that the unit adds nothing to the echo.
  const ParallelGraph::EveryCallNote pair =
      row.instrument ? ParallelGraph::EveryCallNote{60, 10, 200} : ParallelGraph::EveryCallNote{60, 32, 32};
  ParallelGraph::Plan plan;
  plan.threads = row.threads;
  plan.cycles = cycles;
  plan.calls = vsthost::CallPattern(frames);
  if (row.midi) plan.notes = pair;
  if (row.skip) plan.skip = kGraphSkip;
  // The block asked for in cycle c is played `latency` blocks later. A unit that has not
  // answered, when cycle c is due, what it was asked for two blocks after the block that
  // cycle plays lags too far for that (a busy machine). What was asked is read from the
  // plug-ins' block count after each cycle (instance 0 is never skipped), not from the
  // cycle's number: a counter that goes wrong is for the checks below to find.
  std::vector<std::uint32_t> reached;
  const std::uint64_t behind = (latency - 2) * pieces;
  plan.awaitUnit = [&](std::uint64_t cycle) {
    if (cycle > 0) reached.push_back(plugins[0]->Instance()->getBufferCount());
    if (cycle < behind) return ParallelGraph::UnitWait::NotNeeded;
    return AwaitGraphUnit(unit, reached[cycle - behind]);
  };
  std::vector<vsthost::VstHost*> hosts;
  for (LoadedPlugin* plugin : plugins) hosts.push_back(plugin->host.get());
  std::vector<std::vector<std::uint64_t>> cyclesOf(plugins.size());
  ParallelGraph graph(hosts, plan);
  const ParallelGraph::Report report = graph.run([&](const ParallelGraph::Call& call) {
    plugins[call.instance]->Process(call.frames);
    cyclesOf[call.instance].push_back(call.cycle);
  });
  ASSERT_FALSE(report.gaveUp) << "before cycle " << report.cycles
                              << " the unit had not answered what it was asked some cycles earlier";
  const auto last = static_cast<std::uint32_t>(first + blocks - 1);
  EXPECT_TRUE(unit.WaitAnsweredThrough(last, kGraphUnitNet)) << "the request for the last block never came";

  ExpectOneRequestPerBlock(unit, first, blocks);
  const std::size_t from = latency * pieces;
  std::size_t silent = 0, checked = 0;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const LoadedPlugin& plugin = *plugins[i];
    if (row.instrument) {
      ExpectPlayedLate(plugin,
                       RenderedLevels(GraphNotes(static_cast<unsigned char>(pair.note + i), pair, cycles),
                                      static_cast<int>(cycles) * kGraphFrames),
                       static_cast<int>(latency) * kGraphFrames);
      silent += GraphSilentBlocks(plugin, from);
    } else if (row.skip && i == kGraphSkip.instance) {
      silent += ExpectEchoAroundSkip(plugin, cyclesOf[i], latency);
    } else {
      ExpectNegatedEcho(plugin, from, from);
      silent += GraphSilentBlocks(plugin, from);
    }
    checked += plugin.outLeft.size() - std::min(from, plugin.outLeft.size());
  }
  const auto counters = unit.Streaming().Recording().Counters();
  std::cout << "[ graph    ] " << row.name << ": silent blocks " << silent << " of " << checked << ", requests "
            << counters.requests << " for " << blocks << " blocks, unit waits " << report.unitWaits << ", late cycles "
            << report.lateCycles << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Rows, PluginParallelGraph, testing::ValuesIn(GraphRows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
