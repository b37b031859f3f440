#include "BlockRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace bench {

namespace {

using Size = std::tuple<UnitMode, int, int>;  // mode, instances, frames

struct Pair {
  std::optional<RunOutcome> measured;
  std::optional<RunOutcome> floor;
};
std::map<Size, Pair> results;

double Share(double micros, int frames) { return 100.0 * micros / BudgetMicros(frames); }

void PrintTable(UnitMode mode, const char* title) {
  bool any = false;
  for (const auto& [size, pair] : results) any = any || std::get<0>(size) == mode;
  if (!any) return;
  std::printf("\n%s, %s\n", title, ModeDescription(mode));
  std::printf("medians and 99th percentiles in microseconds; budget: share of a block's time at %.1f kHz\n",
              kBudgetSampleRate / 1000.0);
  std::printf(
      "lost: replies dropped; silent: instance blocks that did not play the unit's answer; f_lost: the "
      "floor's replies missing\n");
  std::printf("%9s %6s | %9s %9s %6s | %9s %9s %7s | %8s %8s | %6s %6s %6s | %6s\n", "instances", "frames", "median",
              "floor", "ratio", "p99", "floor_p99", "p99/med", "budget%", "p99_bud%", "blocks", "lost", "silent",
              "f_lost");
  for (const auto& [size, pair] : results) {
    const auto& [sizeMode, instances, frames] = size;
    if (sizeMode != mode || !pair.measured) continue;
    const RunOutcome& m = *pair.measured;
    const RunOutcome floor = pair.floor.value_or(RunOutcome{});
    const double ratio = floor.times.median > 0 ? m.times.median / floor.times.median : 0;
    const double tail = m.times.median > 0 ? m.times.p99 / m.times.median : 0;
    std::printf("%9d %6d | %9.2f %9.2f %6.2f | %9.2f %9.2f %7.2f | %8.2f %8.2f | %6llu %6llu %6llu | %6llu\n",
                instances, frames, m.times.median, floor.times.median, ratio, m.times.p99, floor.times.p99, tail,
                Share(m.times.median, frames), Share(m.times.p99, frames), static_cast<unsigned long long>(m.blocks),
                static_cast<unsigned long long>(m.lostReplies), static_cast<unsigned long long>(m.silentBlocks),
                static_cast<unsigned long long>(floor.lostReplies + floor.silentBlocks));
  }
}

}  // namespace

std::vector<float> InputLevels(int instances) {
  std::vector<float> levels;
  for (int i = 0; i < instances; ++i) levels.push_back(static_cast<float>(i + 1) / 128.0f);
  return levels;
}

void Report(benchmark::State& state, UnitMode mode, BlockRole role, const RunOutcome& outcome) {
  const int instances = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  state.counters["median_us"] = outcome.times.median;
  state.counters["p99_us"] = outcome.times.p99;
  state.counters["max_us"] = outcome.times.max;
  state.counters["budget_pct"] = Share(outcome.times.median, frames);
  state.counters["lost_replies"] = static_cast<double>(outcome.lostReplies);
  state.counters["silent_blocks"] = static_cast<double>(outcome.silentBlocks);
  if (outcome.lostToUnits > 0) state.counters["lost_to_units"] = static_cast<double>(outcome.lostToUnits);
  Pair& pair = results[{mode, instances, frames}];
  (role == BlockRole::Measured ? pair.measured : pair.floor) = outcome;
}

void RegisterPairs(const std::string& measuredName, BlockBenchmark measured, BlockBenchmark floor, double seconds) {
  for (UnitMode mode : kUnitModes) {
    for (int instances : {1, 8, 64}) {
      for (int frames : {64, 256, 1024}) {
        const auto blocks = static_cast<benchmark::IterationCount>(seconds * kBudgetSampleRate / frames);
        // Each measured block and its floor run one after the other, so the machine's
        // load of the moment weighs on both alike.
        for (const auto& [name, run] : {std::pair{measuredName, measured}, std::pair{std::string("floor"), floor}}) {
          benchmark::RegisterBenchmark((name + "/" + ModeName(mode)).c_str(),
                                       [run = run, mode](benchmark::State& state) { run(state, mode); })
              ->Args({instances, frames})
              ->ArgNames({"instances", "frames"})
              ->Iterations(blocks)
              ->UseManualTime()
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
}

int RunWithFloorTables(int argc, char** argv, const std::string& measuredName, BlockBenchmark measured,
                       BlockBenchmark floor, const char* title) {
  double seconds = 5;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0)
      seconds = std::max(0.1, std::atof(argv[i] + 10));
    else
      args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RegisterPairs(measuredName, measured, floor, seconds);
  std::printf("every size runs %.1f s of audio at %.1f kHz\n", seconds, kBudgetSampleRate / 1000.0);
  benchmark::RunSpecifiedBenchmarks();
  for (UnitMode mode : kUnitModes) PrintTable(mode, title);
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
