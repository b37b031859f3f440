// How the streaming and plug-in benchmarks run their blocks and what they print.
//
// A benchmark of one size runs the measured path and its floor side by side in one
// process, against the same units: stretches of a few blocks of one, then of the other,
// in turn, so that whatever the machine does meanwhile (other programs, the host
// machine's own load) weighs on both alike. Each block runs timed on the audio threads
// (one, or several each kept to a core of its own), which take a real-time priority
// where they may, as a host's do; after it, untimed, the units answer it and every
// instance's output is checked, the audio threads asleep as between a host's blocks.
// The closing tables set each measured block beside its floor.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchUnits.h"
#include "BlockTimes.h"
#include "QuorvinModule.h"

namespace vsthost {
class AudioThreads;
}

namespace bench {

using Clock = std::chrono::steady_clock;

// The audio threads of the parallel case: a host's parallel process graph.
inline constexpr int kParallelThreads = 4;

// How long a unit may take to answer a block before the run is given up.
inline constexpr auto kUnitWait = std::chrono::milliseconds(5000);
// Blocks before the timed ones: until every instance plays, within this many.
inline constexpr int kMaxWarmUpBlocks = 400;
// Blocks run once every instance plays, before the timing starts.
inline constexpr int kSettledWarmUpBlocks = 50;
// The blocks of one side run in a row before the other side's.
inline constexpr int kStretchBlocks = 16;

// A level of its own for every instance's input, so that a reply filed into the wrong
// instance shows; the simulated unit answers with the input negated.
std::vector<float> InputLevels(int instances);

// The size a benchmark runs: state.range(0) instances of range(1) frames on range(2)
// audio threads, with the plug-in's processing lock on (range(3) 1) or switched off
// (0, QUORVIN_DISABLE_PROCESS_LOCK).
struct BlockSize {
  explicit BlockSize(const benchmark::State& state)
      : instances(static_cast<int>(state.range(0))),
        frames(static_cast<int>(state.range(1))),
        threads(static_cast<int>(state.range(2))),
        processLock(state.range(3) != 0) {}
  int instances;
  int frames;
  int threads;
  bool processLock;
};

// The host's audio threads of a size, each kept to a core of its own (KeepToAudioCore)
// at a real-time priority where it may; with one thread the blocks run on the caller's.
class HostThreads {
 public:
  explicit HostThreads(const BlockSize& size);
  ~HostThreads();
  HostThreads(const HostThreads&) = delete;
  HostThreads& operator=(const HostThreads&) = delete;

  // One host block: process(0) ... process(instances - 1), in order on the calling
  // thread, or each on whichever audio thread takes it; returns when all are done.
  void RunCycle(std::size_t instances, const std::function<void(std::size_t)>& process);

 private:
  std::unique_ptr<vsthost::AudioThreads> threads_;
};

// One side of a benchmark, the measured path or its floor, made for one size.
class BlockSide {
 public:
  virtual ~BlockSide() = default;
  // One host block of every instance: what is timed.
  virtual void Block() = 0;
  // After a block, untimed, before the units' answers are waited for: the count of
  // instances that did not play the units' answer in full.
  virtual int Settle() = 0;
};

// What a side's Settle does for instances that play into `blocks` with the levels of
// InputLevels.
int SettleBlock(const std::vector<StereoBlock>& blocks);

// Makes a side for the size `state` runs against `units`; null, with `state` skipped,
// when it cannot.
using SideMaker =
    std::function<std::unique_ptr<BlockSide>(benchmark::State& state, const std::vector<BenchUnit*>& units)>;

// Registers the pair for every unit mode and size (1, 8, 16 and 64 instances at 64, 256 and
// 1024 frames on one audio thread, and 64 instances at 64 frames on four, also with the
// processing lock switched off when `lockOff` says the measured side can), each side
// running `seconds` of audio at the budget's rate. Then runs the benchmarks and prints
// the closing table under `title` for each unit mode, thread count and lock. Takes
// --seconds=S (default 5).
int RunPairs(int argc, char** argv, const std::string& program, const std::string& measuredName,
             const SideMaker& measured, const SideMaker& floor, const char* title, bool lockOff);

}  // namespace bench
