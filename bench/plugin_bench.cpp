// What processReplacing of the streaming plug-in costs the host's audio threads, for
// every instance of the built module loaded in the testbed host, against simulated
// units on loopback. Beside it the floor: the streaming floor's datagrams for the
// same instances and units (StreamingFloor.h), each instance's share made inside a
// processReplacing call of a stand-in plug-in, as the host calls every instance. Both
// run on one audio thread, or on several as a host with a parallel process graph runs
// them (vsthost::AudioThreads, each thread on a core of its own), there with the
// processing lock on and switched off.
//
// The host records none of the plug-in's calls while the blocks run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BlockRunner.h"
#include "QuorvinModule.h"
#include "StreamingFloor.h"
#include "VstHost.h"

namespace {

using bench::kChannelsPerUnit;

constexpr float kSampleRate = static_cast<float>(bench::kBudgetSampleRate);
// What the plug-in asks its host for: the clocks and the transport.
constexpr VstInt32 kTimeFilter = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid |
                                 kVstTimeSigValid | kVstSmpteValid;

// Every instance of the built plug-in, each in a host of its own.
class PluginSide final : public bench::BlockSide {
 public:
  PluginSide(const bench::BlockSize& size, std::vector<std::unique_ptr<vsthost::VstHost>> hosts)
      : size_(size), hosts_(std::move(hosts)), threads_(size) {
    const std::vector<float> levels = bench::InputLevels(size.instances);
    for (float level : levels) blocks_.emplace_back(size.frames, level);
    for (const auto& host : hosts_) effects_.push_back(host->effect());
  }
  ~PluginSide() override {
    for (auto& host : hosts_) host->unload();
  }

  void Block() override { threads_.RunCycle(hosts_.size(), process_); }
  int Settle() override {
    for (auto& host : hosts_) host->time().advance(size_.frames, kSampleRate);
    return bench::SettleBlock(blocks_);
  }

 private:
  const bench::BlockSize size_;
  std::vector<std::unique_ptr<vsthost::VstHost>> hosts_;
  // The instances' AEffect records in one list, as the floor's: the timed call finds its
  // record without reading the host object, which only the plug-in's side would
  // otherwise pay for.
  std::vector<AEffect*> effects_;
  std::vector<bench::StereoBlock> blocks_;
  bench::HostThreads threads_;
  const std::function<void(std::size_t)> process_ = [this](std::size_t i) {
    AEffect* effect = effects_[i];
    effect->processReplacing(effect, blocks_[i].inputs, blocks_[i].outputs, size_.frames);
  };
};

// The plug-in reads its process-lock switch from the environment as an instance is
// made; once off, it stays off for every instance of that module.
class ProcessLockSwitchedOff {
 public:
  explicit ProcessLockSwitchedOff(bool off) : off_(off) {
    if (off_) ::setenv(kSwitch, "1", 1);
  }
  ~ProcessLockSwitchedOff() {
    if (off_) ::unsetenv(kSwitch);
  }
  ProcessLockSwitchedOff(const ProcessLockSwitchedOff&) = delete;
  ProcessLockSwitchedOff& operator=(const ProcessLockSwitchedOff&) = delete;

 private:
  static constexpr const char* kSwitch = "QUORVIN_DISABLE_PROCESS_LOCK";
  bool off_;
};

std::unique_ptr<bench::BlockSide> MakePluginSide(benchmark::State& state, const std::vector<bench::BenchUnit*>& units) {
  const bench::BlockSize size(state);
  vsthost::HostSettings settings;
  settings.sampleRate = kSampleRate;
  settings.blockSize = size.frames;
  // Without the lock, the instances come from a copy of the module, whose switch is its own.
  const std::string module = size.processLock ? bench::QuorvinModulePath() : bench::QuorvinModuleCopyPath();
  if (module.empty()) {
    state.SkipWithError("cannot copy the plug-in module");
    return nullptr;
  }
  const ProcessLockSwitchedOff lockOff(!size.processLock);
  // Every host is made before any instance, as the floor's stand-ins' hosts are made one
  // after another: on both sides the hosts lie together, and answering the time costs
  // both alike.
  std::vector<std::unique_ptr<vsthost::VstHost>> hosts;
  for (int i = 0; i < size.instances; ++i) hosts.push_back(std::make_unique<vsthost::VstHost>(settings));
  for (int i = 0; i < size.instances; ++i) {
    vsthost::VstHost* host = hosts[static_cast<std::size_t>(i)].get();
    if (!host->load(module)) {
      state.SkipWithError(("cannot load the plug-in: " + host->error()).c_str());
      return nullptr;
    }
    host->open();
    const bench::BenchUnit& unit = *units[static_cast<std::size_t>(i / kChannelsPerUnit)];
    if (host->setChunk(bench::ManualPreset(unit.AddressValue(), i % kChannelsPerUnit), true) == 0) {
      state.SkipWithError("the plug-in refused the preset");
      return nullptr;
    }
    host->resume();
    host->setRecordingCalls(false);
  }
  return std::make_unique<PluginSide>(size, std::move(hosts));
}

// A plug-in whose processReplacing does one instance's share of the floor. Like any
// plug-in that stamps its datagrams, it asks its host for the time of the block, and like
// any that must wait for its unit in an export, for its process level.
struct FloorInstance {
  AEffect effect{};
  audioMasterCallback master = nullptr;
  bench::StreamingFloor* floor = nullptr;
  int index = 0;
};

void FloorProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
  const auto* instance = static_cast<const FloorInstance*>(effect->object);
  const auto* time =
      reinterpret_cast<const VstTimeInfo*>(instance->master(effect, audioMasterGetTime, 0, kTimeFilter, nullptr, 0.0f));
  instance->master(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
  const bench::StreamingFloor::BlockTime block{
      instance->floor->FirstBlock() + static_cast<std::uint32_t>(time->samplePos / frames), time->samplePos,
      time->nanoSeconds, time->ppqPos};
  instance->floor->Step(instance->index, block, inputs, outputs);
}

class FloorSide final : public bench::BlockSide {
 public:
  FloorSide(const bench::BlockSize& size, const std::vector<bench::BenchUnit*>& units)
      : size_(size), floor_(units, size.frames, size.instances), threads_(size) {
    vsthost::HostSettings settings;
    settings.sampleRate = kSampleRate;
    settings.blockSize = size.frames;
    instances_.resize(static_cast<std::size_t>(size.instances));
    const std::vector<float> levels = bench::InputLevels(size.instances);
    for (int i = 0; i < size.instances; ++i) {
      // A host of its own for each stand-in, as for each instance of the plug-in.
      hosts_.push_back(std::make_unique<vsthost::VstHost>(settings));
      hosts_.back()->setRecordingCalls(false);
      FloorInstance& instance = instances_[static_cast<std::size_t>(i)];
      instance.effect.magic = kEffectMagic;
      instance.effect.object = &instance;
      instance.effect.processReplacing = FloorProcessReplacing;
      // Where the testbed host finds the host of an effect it did not load itself.
      instance.effect.resvd1 = reinterpret_cast<VstIntPtr>(hosts_.back().get());
      instance.master = vsthost::VstHost::audioMaster;
      instance.floor = &floor_;
      instance.index = i;
      blocks_.emplace_back(size.frames, levels[static_cast<std::size_t>(i)]);
    }
  }

  bool Valid() const { return floor_.Valid(); }
  void Block() override { threads_.RunCycle(instances_.size(), process_); }
  int Settle() override {
    for (auto& host : hosts_) host->time().advance(size_.frames, kSampleRate);
    return bench::SettleBlock(blocks_);
  }

 private:
  const bench::BlockSize size_;
  bench::StreamingFloor floor_;
  std::vector<std::unique_ptr<vsthost::VstHost>> hosts_;
  std::vector<FloorInstance> instances_;
  std::vector<bench::StereoBlock> blocks_;
  bench::HostThreads threads_;
  const std::function<void(std::size_t)> process_ = [this](std::size_t i) {
    AEffect* effect = &instances_[i].effect;
    effect->processReplacing(effect, blocks_[i].inputs, blocks_[i].outputs, size_.frames);
  };
};

std::unique_ptr<bench::BlockSide> MakeFloorSide(benchmark::State& state, const std::vector<bench::BenchUnit*>& units) {
  auto side = std::make_unique<FloorSide>(bench::BlockSize(state), units);
  if (!side->Valid()) {
    state.SkipWithError("no sockets for the floor");
    return nullptr;
  }
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunPairs(argc, argv, "bench_plugin", "plugin_process_replacing", MakePluginSide, MakeFloorSide,
                         "processReplacing of every instance against its floor", true);
}
