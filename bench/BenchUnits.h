// The simulated units the streaming and plug-in benchmarks stream to, in the two ways
// a unit can wait for datagrams, and the cores they and the audio threads keep to.
//
// Each unit is a pelorin-sim-unit process of its own, as a unit on the network shares
// nothing with the host: not its heap, its address space (whose changes would interrupt
// the audio thread's core), nor its locks. A benchmark follows what the unit answered
// through a file both map (sim/AnswerBoard.h), without a system call.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simunit {
class AnswerBoard;
}

namespace bench {

// Instances take channels 0-15 of a unit, so 64 instances use four units.
inline constexpr int kChannelsPerUnit = 16;

enum class UnitMode {
  // The simulated unit as it is: asleep until a datagram comes, so each datagram the
  // audio thread sends also pays for waking it, as no unit on the network would cost.
  Sleeping,
  // A unit that never sleeps: it busy-polls on a core of its own.
  BusyPolling,
};
inline constexpr UnitMode kUnitModes[] = {UnitMode::Sleeping, UnitMode::BusyPolling};

const char* ModeName(UnitMode mode);
const char* ModeDescription(UnitMode mode);

// Audio thread i keeps to the i-th core this process may use, busy unit k to the k-th
// from the last: on 8 cores four audio threads and four busy units each have one.

// Keeps the calling thread, audio thread `index`, to its core from now on, at a
// real-time priority where it may.
void KeepToAudioCore(int index);

// While it lives, the calling thread, audio thread `index`, keeps to its core at a
// real-time priority where it may. Threads started meanwhile would inherit both, so it
// lives only around the blocks.
class AudioCoreScope {
 public:
  explicit AudioCoreScope(int index = 0);
  ~AudioCoreScope();
  AudioCoreScope(const AudioCoreScope&) = delete;
  AudioCoreScope& operator=(const AudioCoreScope&) = delete;
};

// One simulated unit: a pelorin-sim-unit process, stopped when the benchmark ends.
class BenchUnit {
 public:
  BenchUnit(pid_t pid, std::uint32_t address, std::unique_ptr<simunit::AnswerBoard> board);
  ~BenchUnit();
  BenchUnit(const BenchUnit&) = delete;
  BenchUnit& operator=(const BenchUnit&) = delete;

  std::uint32_t AddressValue() const { return address_; }
  // The requests it has answered since it started.
  std::uint64_t Answered() const;
  // Waits until it has answered `total` requests; false when `wait` passes first.
  bool WaitAnswered(std::uint64_t total, std::chrono::milliseconds wait) const;

 private:
  pid_t pid_;
  std::uint32_t address_;
  std::unique_ptr<simunit::AnswerBoard> board_;
};

// The units for `instances` instances in `mode`, started on first use and shared by
// every benchmark of the run; empty, with `state` skipped, when one cannot start.
std::vector<BenchUnit*> UnitsFor(benchmark::State& state, UnitMode mode, const std::string& program, int instances);

// The addresses of every unit started so far, host order.
std::vector<std::uint32_t> StartedUnitAddresses();

// Waits until every unit has answered one request more than when it was made, after each
// block: a block of every instance asks each unit once.
class AnswerCount {
 public:
  explicit AnswerCount(const std::vector<BenchUnit*>& units);
  bool WaitNext(std::chrono::milliseconds wait);

 private:
  std::vector<BenchUnit*> units_;
  std::vector<std::uint64_t> answered_;
};

}  // namespace bench
