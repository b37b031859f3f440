/*
 * Times a measured path against its floor for each unit mode and size, then prints closing tables.
 * RunPairs takes the arguments and registers the benchmarks; each one enters RunSize, which gets
 * the units and makes both sides, and then RunPair, which warms the sides up, times them in turns
 * and hands the outcome to Report. Report sets the counters and files the outcome in `results`,
 * from which PrintTable reads once the benchmarks have run. After each block the side is settled
 * first and the units' answers are waited for second, before the next block starts.
 */
#include "BlockRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "AudioThreads.h"
#include "SocketDrops.h"

namespace bench {
namespace {

using Size = std::tuple<UnitMode, int, bool, int, int>;  // mode, threads, processing lock, instances, frames

// What a side of a run reports: block times and silent instance blocks.
struct SideOutcome {
  BlockTimes::Summary times;
  std::uint64_t silentBlocks = 0;
  std::uint64_t blocks = 0;
};

// Lost datagrams are counted per socket over the whole timed run, both sides together, so they
// belong to the pair and not to a side.
struct PairOutcome {
  SideOutcome measured;
  SideOutcome floor;
  std::uint64_t lostReplies = 0;
  std::uint64_t lostToUnits = 0;
};
// The tuple's order sorts a table's rows by instances, then frames. Running a size again replaces
// its outcome; a skipped run files none.
std::map<Size, PairOutcome> results;

// A 64-frame block has about 1451 microseconds, so a time of 29 is about 2 percent.
double Share(double micros, int frames) { return 100.0 * micros / BudgetMicros(frames); }

void PrintTable(UnitMode mode, int threads, bool processLock, const char* title) {
  const auto inTable = [&](const Size& size) {
    return std::get<0>(size) == mode && std::get<1>(size) == threads && std::get<2>(size) == processLock;
  };
  // A combination may have no outcome, because it was not registered (one thread with the lock
  // off) or was skipped; then not even its heading is printed.
  bool any = false;
  for (const auto& [size, pair] : results) any = any || inTable(size);
  if (!any) return;
  const char* lock = processLock ? "" : ", processing lock switched off";
  if (threads == 1)
    std::printf("\n%s%s, %s\n", title, lock, ModeDescription(mode));
  else
    std::printf("\n%s, on %d audio threads%s, %s\n", title, threads, lock, ModeDescription(mode));
  std::printf("medians and 99th percentiles in microseconds; budget: share of a block's time at %.1f kHz\n",
              kBudgetSampleRate / 1000.0);
  std::printf(
      "lost: replies dropped on the host's sockets; silent, f_silent: instance blocks that did not play the unit's "
      "answer, measured and floor\n");
  std::printf("%9s %6s | %9s %9s %6s | %9s %9s %7s | %8s %8s | %6s %6s %6s | %8s\n", "instances", "frames", "median",
              "floor", "ratio", "p99", "floor_p99", "p99/med", "budget%", "p99_bud%", "blocks", "lost", "silent",
              "f_silent");
  for (const auto& [size, pair] : results) {
    if (!inTable(size)) continue;
    const int instances = std::get<3>(size);
    const int frames = std::get<4>(size);
    const SideOutcome& m = pair.measured;
    const SideOutcome& floor = pair.floor;
    // A median is 0 when its side timed no block, as the floor's is when a run ends within the
    // first stretch; the ratio then prints as 0 instead of dividing by it.
    const double ratio = floor.times.median > 0 ? m.times.median / floor.times.median : 0;
    const double tail = m.times.median > 0 ? m.times.p99 / m.times.median : 0;
    std::printf("%9d %6d | %9.2f %9.2f %6.2f | %9.2f %9.2f %7.2f | %8.2f %8.2f | %6llu %6llu %6llu | %8llu\n",
                instances, frames, m.times.median, floor.times.median, ratio, m.times.p99, floor.times.p99, tail,
                Share(m.times.median, frames), Share(m.times.p99, frames), static_cast<unsigned long long>(m.blocks),
                static_cast<unsigned long long>(pair.lostReplies), static_cast<unsigned long long>(m.silentBlocks),
                static_cast<unsigned long long>(floor.silentBlocks));
  }
}

void Report(benchmark::State& state, UnitMode mode, const PairOutcome& outcome) {
  const BlockSize size(state);
  const SideOutcome& m = outcome.measured;
  state.counters["median_us"] = m.times.median;
  state.counters["floor_median_us"] = outcome.floor.times.median;
  if (outcome.floor.times.median > 0) state.counters["ratio"] = m.times.median / outcome.floor.times.median;
  state.counters["p99_us"] = m.times.p99;
  state.counters["max_us"] = m.times.max;
  state.counters["budget_pct"] = Share(m.times.median, size.frames);
  state.counters["lost_replies"] = static_cast<double>(outcome.lostReplies);
  state.counters["silent_blocks"] = static_cast<double>(m.silentBlocks);
  state.counters["floor_silent_blocks"] = static_cast<double>(outcome.floor.silentBlocks);
  // The closing tables have no column for this, so a loss on the way to the units shows here.
  if (outcome.lostToUnits > 0) state.counters["lost_to_units"] = static_cast<double>(outcome.lostToUnits);
  results[{mode, size.threads, size.processLock, size.instances, size.frames}] = outcome;
}

// Runs blocks of `side` until every instance plays, then kSettledWarmUpBlocks more.
bool WarmUp(benchmark::State& state, BlockSide& side, AnswerCount& answers) {
  // Stays -1 until the first block that every instance plays, which makes it 0; from then on each
  // block counts, silent instances or not. If block 11 is the first, the loop ends after block 61.
  // kMaxWarmUpBlocks covers both phases, so that first block must be the 350th at the latest.
  int settled = -1;
  for (int warmUp = 0; settled < kSettledWarmUpBlocks; ++warmUp) {
    if (warmUp == kMaxWarmUpBlocks) {
      state.SkipWithError("the instances never all played");
      return false;
    }
    side.Block();
    const int silent = side.Settle();
    if (!answers.WaitNext(kUnitWait)) {
      state.SkipWithError("a unit did not answer");
      return false;
    }
    if (silent == 0 || settled >= 0) ++settled;
  }
  return true;
}

void RunPair(benchmark::State& state, UnitMode mode, BlockSide& measured, BlockSide& floor,
             const std::vector<BenchUnit*>& units) {
  const std::vector<std::uint32_t> unitAddresses = StartedUnitAddresses();
  // Every block of either side asks each unit once.
  AnswerCount answers(units);
  // Taken only after RunSize has made both sides, as threads started while it lives would inherit
  // the core and the priority. It covers the warm-up too, so the sides settle under the conditions
  // they are timed in.
  AudioCoreScope audioCore;
  if (!WarmUp(state, measured, answers) || !WarmUp(state, floor, answers)) return;
  BlockSide* sides[] = {&measured, &floor};
  // The measured side goes first and may get up to a stretch more than the floor, so half the
  // iterations would not be room enough. Of 6890 iterations the measured side runs 3450 and the
  // floor 3440; 3461 are reserved, and Add does not allocate during the run.
  const auto perSide = static_cast<std::size_t>(state.max_iterations / 2 + kStretchBlocks);
  BlockTimes times[] = {BlockTimes(perSide), BlockTimes(perSide)};
  std::uint64_t silent[] = {0, 0};
  // Read after the warm-up, so that what was dropped while the instances settled is left out. The
  // kernel's counts only grow while a socket is open, and both sides keep theirs until the second
  // reading.
  const SocketDrops dropsBefore = ReadSocketDrops(unitAddresses);
  std::int64_t block = 0;
  for (auto _ : state) {
    // Blocks 0-15 go to the measured side, 16-31 to the floor, 32-47 to the measured side again.
    const std::size_t which = static_cast<std::size_t>(block++ / kStretchBlocks % 2);
    const Clock::time_point start = Clock::now();
    sides[which]->Block();
    const Clock::duration took = Clock::now() - start;
    // The benchmarks are registered with manual time, so the library takes this value, in seconds,
    // and leaves out the settling and the waiting below.
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    times[which].Add(std::chrono::duration<double, std::micro>(took).count());
    silent[which] += static_cast<std::uint64_t>(sides[which]->Settle());
    if (!answers.WaitNext(kUnitWait)) {
      state.SkipWithError("a unit did not answer");
      break;
    }
  }
  // A run cut short files nothing, so the tables hold no figures from part of a run.
  if (state.error_occurred()) return;
  const SocketDrops dropsAfter = ReadSocketDrops(unitAddresses);
  PairOutcome outcome;
  for (std::size_t s = 0; s < 2; ++s) {
    SideOutcome& side = s == 0 ? outcome.measured : outcome.floor;
    side.times = times[s].Summarise();
    side.blocks = times[s].Count();
    side.silentBlocks = silent[s];
  }
  outcome.lostReplies = dropsAfter.atHost - dropsBefore.atHost;
  outcome.lostToUnits = dropsAfter.atUnits - dropsBefore.atUnits;
  Report(state, mode, outcome);
}

void RunSize(benchmark::State& state, UnitMode mode, const std::string& program, const SideMaker& measured,
             const SideMaker& floor) {
  // The units are shared by the whole run and only borrowed here; the sides are this size's own
  // and end with it. A maker that returns null has already skipped `state`.
  const std::vector<BenchUnit*> units = UnitsFor(state, mode, program, BlockSize(state).instances);
  if (units.empty()) return;
  const std::unique_ptr<BlockSide> measuredSide = measured(state, units);
  if (!measuredSide) return;
  const std::unique_ptr<BlockSide> floorSide = floor(state, units);
  if (!floorSide) return;
  RunPair(state, mode, *measuredSide, *floorSide, units);
}

}  // namespace

std::vector<float> InputLevels(int instances) {
  std::vector<float> levels;
  // From 1/128 for instance 0 to 1/2 for instance 63: each is exact in a float, so Played can
  // compare for equality, and none is 0, so silence does not pass for an answer.
  for (int i = 0; i < instances; ++i) levels.push_back(static_cast<float>(i + 1) / 128.0f);
  return levels;
}

HostThreads::HostThreads(const BlockSize& size) {
  if (size.threads > 1)
    threads_ = std::make_unique<vsthost::AudioThreads>(
        static_cast<std::size_t>(size.threads), [](std::size_t index) { KeepToAudioCore(static_cast<int>(index)); });
}

// Defined here because the header only declares AudioThreads, and the unique_ptr needs the
// complete type to delete it.
HostThreads::~HostThreads() = default;

void HostThreads::RunCycle(std::size_t instances, const std::function<void(std::size_t)>& process) {
  if (threads_) {
    threads_->runCycle(instances, process);
  } else {
    for (std::size_t i = 0; i < instances; ++i) process(i);
  }
}

// blocks[i] must be the block of instance i, filled with level i of InputLevels; another order
// would count every instance as silent.
int SettleBlock(const std::vector<StereoBlock>& blocks) {
  const std::vector<float> levels = InputLevels(static_cast<int>(blocks.size()));
  int silent = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (!blocks[i].Played(levels[i])) ++silent;
  return silent;
}

int RunPairs(int argc, char** argv, const std::string& program, const std::string& measuredName,
             const SideMaker& measured, const SideMaker& floor, const char* title, bool lockOff) {
  double seconds = 5;
  // Our own option is taken out first, since the library would report it as unrecognized. A value
  // that is no number reads as 0 and is raised to 0.1 seconds.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0)
      seconds = std::max(0.1, std::atof(argv[i] + 10));
    else
      args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  // Initialize removes the options it knows and lowers `count`, so what is left after it is
  // unrecognized.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  struct Sizes {
    int threads;
    std::vector<int> instances;
    std::vector<int> frames;
    std::vector<int> locks;
  };
  // These values become range(3) of the benchmark. With both, each unit mode gets 12 single-thread
  // sizes and 2 parallel ones, 28 benchmarks in all; without the 0 there are 26.
  const std::vector<int> parallelLocks = lockOff ? std::vector<int>{1, 0} : std::vector<int>{1};
  // 16 instances are one unit's channels, all of them.
  const Sizes sizes[] = {{1, {1, 8, 16, 64}, {64, 256, 1024}, {1}}, {kParallelThreads, {64}, {64}, parallelLocks}};
  for (UnitMode mode : kUnitModes) {
    for (const Sizes& some : sizes) {
      for (int lock : some.locks) {
        for (int instances : some.instances) {
          for (int frames : some.frames) {
            // At 5 seconds and 64 frames this is 3445 blocks for each side, rounded down, and 6890
            // iterations.
            const auto blocks = static_cast<benchmark::IterationCount>(seconds * kBudgetSampleRate / frames);
            // The arguments must keep the order BlockSize reads them in. The lambda copies what it
            // captures, as it runs after these loops have ended. The fixed iteration count is what
            // RunPair sizes its storage by.
            benchmark::RegisterBenchmark(
                (measuredName + "/" + ModeName(mode)).c_str(),
                [=](benchmark::State& state) { RunSize(state, mode, program, measured, floor); })
                ->Args({instances, frames, some.threads, lock})
                ->ArgNames({"instances", "frames", "threads", "lock"})
                ->Iterations(2 * blocks)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
          }
        }
      }
    }
  }
  std::printf("every size runs %.1f s of audio at %.1f kHz on each side, in stretches of %d blocks\n", seconds,
              kBudgetSampleRate / 1000.0, kStretchBlocks);
  benchmark::RunSpecifiedBenchmarks();
  // Asks for every combination, registered or not; PrintTable passes over those without outcomes.
  for (int threads : {1, kParallelThreads})
    for (bool processLock : {true, false})
      for (UnitMode mode : kUnitModes) PrintTable(mode, threads, processLock, title);
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
