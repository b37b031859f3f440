// What one audio block costs the host's audio thread: for every instance, under the
// processing lock, the counter, SendAudio, ReceiveAudio, RequestAudio and the copy
// out of the receive ring, against simulated units on loopback. Beside it the floor:
// the same datagrams to and from the same units with nothing else (StreamingFloor.h).
//
// Each block waits, untimed, until the units have answered it, as a real unit keeps
// up, and every instance's output is checked against the units' answer.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "BlockRunner.h"
#include "StreamingFloor.h"
#include "StreamingTestInstance.h"
#include "sim/SimUnit.h"

namespace {

using bench::kChannelsPerUnit;
using bench::UnitMode;

// The host clock: the shared block counter moves only when the time does.
VstTimeInfo NextBlockTime(int frames) {
  static double block = 0;
  block += 1;
  VstTimeInfo time{};
  time.sampleRate = bench::kBudgetSampleRate;
  time.samplePos = block * frames;
  time.nanoSeconds = block * 1.0e6;
  time.tempo = 120.0;
  return time;
}

void StreamingBlock(benchmark::State& state, UnitMode mode) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<simunit::SimUnit*> units = bench::UnitsFor(state, mode, "bench_streaming", instanceCount);
  if (units.empty()) return;
  const std::vector<float> levels = bench::InputLevels(instanceCount);
  std::vector<std::unique_ptr<StreamingTestInstance>> instances;
  std::vector<std::vector<float>> inputs, outputs;
  for (int i = 0; i < instanceCount; ++i) {
    instances.push_back(std::make_unique<StreamingTestInstance>(
        units[static_cast<std::size_t>(i / kChannelsPerUnit)]->AddressValue(), i % kChannelsPerUnit, frames));
    instances.back()->Register();
    inputs.emplace_back(2 * static_cast<std::size_t>(frames), levels[static_cast<std::size_t>(i)]);
    outputs.emplace_back(inputs.back().size());
  }

  auto block = [&] {
    const VstTimeInfo time = NextBlockTime(frames);
    for (std::size_t i = 0; i < instances.size(); ++i) {
      float* in = inputs[i].data();
      float* out = outputs[i].data();
      instances[i]->ProcessBlock(time, in, in + frames, out, out + frames);
    }
  };
  auto settle = [&]() -> std::optional<int> {
    int silent = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      for (float sample : outputs[i]) {
        if (sample != -levels[i]) {
          ++silent;
          break;
        }
      }
    }
    const std::uint32_t count = instances.front()->getBufferCount();
    for (simunit::SimUnit* unit : units)
      if (!unit->WaitAnswered(count, bench::kUnitWait)) return std::nullopt;
    return silent;
  };
  bench::RunBlocks(state, mode, bench::BlockRole::Measured, block, settle);
}

void StreamingFloor(benchmark::State& state, UnitMode mode) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<simunit::SimUnit*> units = bench::UnitsFor(state, mode, "bench_streaming", instanceCount);
  if (units.empty()) return;
  bench::StreamingFloor floor(units, frames, bench::InputLevels(instanceCount));
  if (!floor.Valid()) {
    state.SkipWithError("no sockets for the floor");
    return;
  }
  auto block = [&] {
    for (int i = 0; i < instanceCount; ++i) floor.Step(i);
  };
  bench::RunBlocks(state, mode, bench::BlockRole::Floor, block, [&] { return floor.Settle(bench::kUnitWait); });
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithFloorTables(argc, argv, "streaming_block", StreamingBlock, StreamingFloor,
                                   "streaming block of every instance against its floor");
}
