// What one audio block costs the host's audio thread: for every instance, under the
// processing lock, the counter, SendAudio, ReceiveAudio, RequestAudio and the copy
// out of the receive ring, against simulated units on loopback. Next to it the
// floor: the bare system calls of the same datagrams on loopback (per instance one
// send of the audio, one of the request and one receive of the reply).
//
// Each block waits, untimed, until the units have answered it, as a real unit keeps up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "StreamingTestInstance.h"
#include "loopback_floor.h"
#include "sim/SimUnit.h"

namespace {

using bench::Clock;
using bench::kChannelsPerUnit;

constexpr auto kUnitWait = std::chrono::milliseconds(5000);
constexpr int kWarmUpBlocks = 10;

// The host clock: the shared block counter moves only when the time does.
VstTimeInfo NextBlockTime(int frames) {
  static double block = 0;
  block += 1;
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  time.samplePos = block * frames;
  time.nanoSeconds = block * 1.0e6;
  time.tempo = 120.0;
  return time;
}

void BM_StreamingBlock(benchmark::State& state) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<simunit::SimUnit*> units = bench::UnitsFor(state, "bench_streaming", instanceCount);
  if (units.empty()) return;
  std::vector<std::unique_ptr<StreamingTestInstance>> instances;
  for (int i = 0; i < instanceCount; ++i) {
    instances.push_back(std::make_unique<StreamingTestInstance>(
        units[static_cast<std::size_t>(i / kChannelsPerUnit)]->AddressValue(), i % kChannelsPerUnit, frames));
    instances.back()->Register();
  }
  std::vector<float> input(2 * static_cast<std::size_t>(frames), 0.25f);
  std::vector<float> output(input.size());

  auto runBlock = [&] {
    const VstTimeInfo time = NextBlockTime(frames);
    for (auto& instance : instances)
      instance->ProcessBlock(time, input.data(), input.data() + frames, output.data(), output.data() + frames);
  };
  auto unitsAnswered = [&] {
    const std::uint32_t count = instances.front()->getBufferCount();
    for (simunit::SimUnit* unit : units)
      if (!unit->WaitAnswered(count, kUnitWait)) return false;
    return true;
  };

  for (int i = 0; i < kWarmUpBlocks; ++i) {
    runBlock();
    if (!unitsAnswered()) {
      state.SkipWithError("a unit did not answer");
      return;
    }
  }
  std::uint64_t missedBefore = 0;
  for (const auto& instance : instances) missedBefore += instance->Missed();

  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    runBlock();
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    micros.push_back(bench::Micros(took));
    if (!unitsAnswered()) {
      state.SkipWithError("a unit did not answer");
      break;
    }
  }

  std::uint64_t missed = 0;
  for (const auto& instance : instances) missed += instance->Missed();
  bench::ReportBlock(state, micros);
  state.counters["missed_blocks"] = static_cast<double>(missed - missedBefore);
}

void BM_LoopbackFloor(benchmark::State& state) { bench::MeasureLoopbackFloor(state, true); }

BENCHMARK(BM_StreamingBlock)->Apply(bench::Sizes);
BENCHMARK(BM_LoopbackFloor)->Apply(bench::Sizes);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatioTable(argc, argv, "streaming block against the loopback floor", "block_us");
}
