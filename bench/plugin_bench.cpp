// What processReplacing of the streaming plug-in costs the host's audio thread, for
// every instance of the built module loaded in the testbed host, against simulated
// units on loopback. Beside it the floor: the streaming floor's datagrams for the
// same instances and units (StreamingFloor.h), each instance's share made inside a
// processReplacing call of a stand-in plug-in, as the host calls every instance.
//
// Each block waits, untimed, until the units have answered it, as a real unit keeps
// up, and every instance's output is checked against the units' answer. The host
// records none of the plug-in's calls while the blocks run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BlockRunner.h"
#include "QuorvinModule.h"
#include "StreamingFloor.h"
#include "VstHost.h"
#include "sim/SimUnit.h"

namespace {

using bench::Clock;
using bench::kChannelsPerUnit;
using bench::UnitMode;

constexpr float kSampleRate = static_cast<float>(bench::kBudgetSampleRate);

// The units' answers to the requests so far. The untimed wait after a block lasts
// until each unit has answered one request more.
class AnswerCount {
 public:
  explicit AnswerCount(const std::vector<simunit::SimUnit*>& units) : units_(units) {
    for (simunit::SimUnit* unit : units_) answered_.push_back(unit->Streaming().Recording().Counters().answered);
  }
  bool WaitNext() {
    for (std::size_t u = 0; u < units_.size(); ++u) {
      const std::uint64_t wanted = ++answered_[u];
      const auto deadline = Clock::now() + bench::kUnitWait;
      while (units_[u]->Streaming().Recording().Counters().answered < wanted) {
        if (Clock::now() > deadline) return false;
        std::this_thread::yield();
      }
    }
    return true;
  }

 private:
  const std::vector<simunit::SimUnit*>& units_;
  std::vector<std::uint64_t> answered_;
};

void PluginProcessReplacing(benchmark::State& state, UnitMode mode) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<simunit::SimUnit*> units = bench::UnitsFor(state, mode, "bench_plugin", instanceCount);
  if (units.empty()) return;
  vsthost::HostSettings settings;
  settings.sampleRate = kSampleRate;
  settings.blockSize = frames;
  const std::vector<float> levels = bench::InputLevels(instanceCount);
  std::vector<std::unique_ptr<vsthost::VstHost>> hosts;
  std::vector<bench::StereoBlock> blocks;
  blocks.reserve(static_cast<std::size_t>(instanceCount));
  for (int i = 0; i < instanceCount; ++i) {
    auto host = std::make_unique<vsthost::VstHost>(settings);
    if (!host->load(bench::QuorvinModulePath())) {
      state.SkipWithError(("cannot load the plug-in: " + host->error()).c_str());
      return;
    }
    host->open();
    const simunit::SimUnit& unit = *units[static_cast<std::size_t>(i / kChannelsPerUnit)];
    if (host->setChunk(bench::ManualPreset(unit.AddressValue(), i % kChannelsPerUnit), true) == 0) {
      state.SkipWithError("the plug-in refused the preset");
      return;
    }
    host->resume();
    host->setRecordingCalls(false);
    hosts.push_back(std::move(host));
    blocks.emplace_back(frames, levels[static_cast<std::size_t>(i)]);
  }

  AnswerCount answers(units);
  auto block = [&] {
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      AEffect* effect = hosts[i]->effect();
      effect->processReplacing(effect, blocks[i].inputs, blocks[i].outputs, frames);
    }
  };
  auto settle = [&]() -> std::optional<int> {
    int silent = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (!blocks[i].Played(levels[i])) ++silent;
    for (auto& host : hosts) host->time().advance(frames, kSampleRate);
    if (!answers.WaitNext()) return std::nullopt;
    return silent;
  };
  bench::RunBlocks(state, mode, bench::BlockRole::Measured, block, settle);
  for (auto& host : hosts) host->unload();
}

// A plug-in whose processReplacing does one instance's share of the floor.
struct FloorInstance {
  AEffect effect{};
  bench::StreamingFloor* floor = nullptr;
  int index = 0;
};

void FloorProcessReplacing(AEffect* effect, float** /*inputs*/, float** /*outputs*/, VstInt32 /*frames*/) {
  const auto* instance = static_cast<const FloorInstance*>(effect->object);
  instance->floor->Step(instance->index);
}

void PluginFloor(benchmark::State& state, UnitMode mode) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<simunit::SimUnit*> units = bench::UnitsFor(state, mode, "bench_plugin", instanceCount);
  if (units.empty()) return;
  bench::StreamingFloor floor(units, frames, bench::InputLevels(instanceCount));
  if (!floor.Valid()) {
    state.SkipWithError("no sockets for the floor");
    return;
  }
  std::vector<FloorInstance> instances(static_cast<std::size_t>(instanceCount));
  for (int i = 0; i < instanceCount; ++i) {
    FloorInstance& instance = instances[static_cast<std::size_t>(i)];
    instance.effect.magic = kEffectMagic;
    instance.effect.object = &instance;
    instance.effect.processReplacing = FloorProcessReplacing;
    instance.floor = &floor;
    instance.index = i;
  }
  bench::StereoBlock buffers(frames, 0.0f);
  auto block = [&] {
    for (FloorInstance& instance : instances)
      instance.effect.processReplacing(&instance.effect, buffers.inputs, buffers.outputs, frames);
  };
  bench::RunBlocks(state, mode, bench::BlockRole::Floor, block, [&] { return floor.Settle(bench::kUnitWait); });
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithFloorTables(argc, argv, "plugin_process_replacing", PluginProcessReplacing, PluginFloor,
                                   "processReplacing of every instance against its floor");
}
