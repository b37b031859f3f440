// What processReplacing of the streaming plug-in costs the host's audio thread, for
// 1, 8 and 64 instances of the built module loaded in the testbed host, against
// simulated units on loopback. Next to it, measured in the same run, the floor of
// the streaming benchmark: the bare loopback system calls of the same datagrams
// (per instance one send of the audio, one of the request and one receive).
//
// Each block waits, untimed, until the units have answered it, as a real unit keeps up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VstHost.h"
#include "loopback_floor.h"
#include "sim/SimUnit.h"

namespace {

using bench::Clock;
using bench::kChannelsPerUnit;

constexpr auto kUnitWait = std::chrono::milliseconds(5000);
constexpr int kWarmUpBlocks = 20;
constexpr float kSampleRate = 48000.0f;

std::string ModulePath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "QuorvinFX.so").string();
}

// A program that streams to `address` on channel `routing`, as a user saves it: the
// version big-endian, the rest the little-endian record image.
std::vector<unsigned char> ManualPreset(std::uint32_t address, int routing) {
  std::vector<unsigned char> record(120, 0);
  const unsigned char version[] = {0x00, 0x01, 0x00, 0x01};
  std::memcpy(record.data(), version, sizeof version);
  for (std::size_t at : {std::size_t{92}, std::size_t{112}})
    for (int i = 0; i < 4; ++i)
      record[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(address >> (8 * i));
  const unsigned char fields[] = {0,    1,    0xff, static_cast<unsigned char>(routing), 1, 1, 0, 0xff, 0xff, 0xff,
                                  0xff, 0xff, 0xff};
  std::memcpy(record.data() + 96, fields, sizeof fields);
  record[116] = 1;
  return record;
}

bool WaitAnswered(const simunit::SimUnit& unit, std::uint64_t answered) {
  const auto deadline = Clock::now() + kUnitWait;
  while (unit.Streaming().Recording().Counters().answered < answered) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

void BM_PluginProcessReplacing(benchmark::State& state) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<simunit::SimUnit*> units = bench::UnitsFor(state, "bench_plugin", instanceCount);
  if (units.empty()) return;
  vsthost::HostSettings settings;
  settings.sampleRate = kSampleRate;
  settings.blockSize = frames;
  std::vector<std::unique_ptr<vsthost::VstHost>> hosts;
  for (int i = 0; i < instanceCount; ++i) {
    auto host = std::make_unique<vsthost::VstHost>(settings);
    if (!host->load(ModulePath())) {
      state.SkipWithError(("cannot load the plug-in: " + host->error()).c_str());
      return;
    }
    host->open();
    const simunit::SimUnit& unit = *units[static_cast<std::size_t>(i / kChannelsPerUnit)];
    if (host->setChunk(ManualPreset(unit.AddressValue(), i % kChannelsPerUnit), true) == 0) {
      state.SkipWithError("the plug-in refused the preset");
      return;
    }
    host->resume();
    hosts.push_back(std::move(host));
  }
  std::vector<float> left(static_cast<std::size_t>(frames), 0.25f), right(left);
  std::vector<float> outLeft(left.size()), outRight(left.size());
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};

  std::vector<std::uint64_t> answered;
  for (simunit::SimUnit* unit : units) answered.push_back(unit->Streaming().Recording().Counters().answered);
  // One block of every instance, as the host's audio thread runs them.
  auto runBlock = [&] {
    for (auto& host : hosts) {
      AEffect* effect = host->effect();
      effect->processReplacing(effect, inputs, outputs, frames);
    }
  };
  // Untimed: the hosts' clocks move on and the units answer.
  auto finishBlock = [&] {
    for (auto& host : hosts) host->time().advance(frames, kSampleRate);
    for (std::size_t u = 0; u < units.size(); ++u)
      if (!WaitAnswered(*units[u], ++answered[u])) return false;
    return true;
  };

  for (int i = 0; i < kWarmUpBlocks; ++i) {
    runBlock();
    if (!finishBlock()) {
      state.SkipWithError("a unit did not answer");
      return;
    }
  }
  std::vector<double> micros;
  micros.reserve(1 << 16);
  std::uint64_t silent = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    runBlock();
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    micros.push_back(bench::Micros(took));
    if (outLeft[0] == 0.0f) ++silent;  // the last instance's block played nothing
    if (!finishBlock()) {
      state.SkipWithError("a unit did not answer");
      break;
    }
  }
  for (auto& host : hosts) host->unload();

  bench::ReportBlock(state, micros);
  state.counters["silent_blocks"] = static_cast<double>(silent);
}

void BM_LoopbackFloor(benchmark::State& state) { bench::MeasureLoopbackFloor(state, false); }

BENCHMARK(BM_PluginProcessReplacing)->Apply(bench::Sizes);
BENCHMARK(BM_LoopbackFloor)->Apply(bench::Sizes);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatioTable(argc, argv, "processReplacing of every instance against the loopback floor",
                                  "plugin_us");
}
