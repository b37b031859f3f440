// How the streaming and plug-in benchmarks run their blocks and what they print. Each
// block runs timed on one core; after it, untimed, the units answer it and every
// instance's output is checked. The closing tables set each measured block beside
// its floor, measured in the same run against the same units.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BenchUnits.h"
#include "BlockTimes.h"
#include "SocketDrops.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// How long a unit may take to answer a block before the run is given up.
inline constexpr auto kUnitWait = std::chrono::milliseconds(5000);
// Blocks before the timed ones: until every instance plays, within this many.
inline constexpr int kMaxWarmUpBlocks = 400;
// Blocks run once every instance plays, before the timing starts.
inline constexpr int kSettledWarmUpBlocks = 50;

enum class BlockRole { Measured, Floor };

// A level of its own for every instance's input, so that a reply filed into the wrong
// instance shows; the simulated unit answers with the input negated.
std::vector<float> InputLevels(int instances);

// What a run reports: block times, lost replies and silent instance blocks.
struct RunOutcome {
  BlockTimes::Summary times;
  std::uint64_t lostReplies = 0;
  std::uint64_t lostToUnits = 0;
  std::uint64_t silentBlocks = 0;
  std::uint64_t blocks = 0;
};

// Records the outcome of the benchmark `state` runs (instances, frames) in `mode` for
// the closing table, and reports it in the benchmark's counters.
void Report(benchmark::State& state, UnitMode mode, BlockRole role, const RunOutcome& outcome);

// `block` runs one block of every instance; `settle` runs after it, untimed, and
// returns the count of instances that did not play the units' answer, or none when
// a unit did not answer.
template <typename Block, typename Settle>
void RunBlocks(benchmark::State& state, UnitMode mode, BlockRole role, Block&& block, Settle&& settle) {
  AudioCoreScope audioCore;
  int settled = -1;
  for (int warmUp = 0; settled < kSettledWarmUpBlocks; ++warmUp) {
    if (warmUp == kMaxWarmUpBlocks) {
      state.SkipWithError("the instances never all played");
      return;
    }
    block();
    const std::optional<int> silent = settle();
    if (!silent) {
      state.SkipWithError("a unit did not answer");
      return;
    }
    if (*silent == 0 || settled >= 0) ++settled;
  }
  BlockTimes times(static_cast<std::size_t>(state.max_iterations));
  RunOutcome outcome;
  const SocketDrops dropsBefore = ReadSocketDrops();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    block();
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    times.Add(std::chrono::duration<double, std::micro>(took).count());
    const std::optional<int> silent = settle();
    if (!silent) {
      state.SkipWithError("a unit did not answer");
      break;
    }
    outcome.silentBlocks += static_cast<std::uint64_t>(*silent);
  }
  if (state.error_occurred()) return;
  const SocketDrops dropsAfter = ReadSocketDrops();
  outcome.times = times.Summarise();
  outcome.blocks = times.Count();
  outcome.lostReplies = dropsAfter.atHost - dropsBefore.atHost;
  outcome.lostToUnits = dropsAfter.atUnits - dropsBefore.atUnits;
  Report(state, mode, role, outcome);
}

// Registers `measured` and its floor for every unit mode and size (1, 8 and 64
// instances at 64, 256 and 1024 frames), each for `seconds` of audio at the budget's rate.
using BlockBenchmark = void (*)(benchmark::State& state, UnitMode mode);
void RegisterPairs(const std::string& measuredName, BlockBenchmark measured, BlockBenchmark floor, double seconds);

// Runs the benchmarks, then prints the closing table under `title` for each unit mode.
// Takes --seconds=S (default 5) for the audio each size runs.
int RunWithFloorTables(int argc, char** argv, const std::string& measuredName, BlockBenchmark measured,
                       BlockBenchmark floor, const char* title);

}  // namespace bench
