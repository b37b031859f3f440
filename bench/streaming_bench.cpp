// What one audio block costs the host's audio threads: for every instance, under the
// processing lock, the counter, SendAudio, ReceiveAudio, FinishBlock and the copy
// out of the receive ring, against simulated units on loopback. Beside it the floor:
// the same datagrams to and from the same units with nothing else (StreamingFloor.h).
// Both run on one audio thread, or on several as a host with a parallel process graph
// runs them (vsthost::AudioThreads, each thread on a core of its own).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "BlockRunner.h"
#include "StreamingFloor.h"
#include "StreamingTestInstance.h"

namespace {

using bench::kChannelsPerUnit;

// Instances that stream through the client library's exports, as the plug-in does.
class StreamingSide final : public bench::BlockSide {
 public:
  StreamingSide(const bench::BlockSize& size, const std::vector<bench::BenchUnit*>& units)
      : size_(size), threads_(size) {
    const std::vector<float> levels = bench::InputLevels(size.instances);
    for (int i = 0; i < size.instances; ++i) {
      instances_.push_back(std::make_unique<StreamingTestInstance>(
          units[static_cast<std::size_t>(i / kChannelsPerUnit)]->AddressValue(), i % kChannelsPerUnit, size.frames));
      instances_.back()->Register();
      blocks_.emplace_back(size.frames, levels[static_cast<std::size_t>(i)]);
    }
    NextTime();
  }

  void Block() override { threads_.RunCycle(instances_.size(), process_); }
  int Settle() override {
    NextTime();
    return bench::SettleBlock(blocks_);
  }

 private:
  // The host clock: the shared block counter moves only when the time does.
  void NextTime() {
    ++block_;
    time_ = VstTimeInfo{};
    time_.sampleRate = bench::kBudgetSampleRate;
    time_.samplePos = block_ * size_.frames;
    time_.nanoSeconds = block_ * 1.0e6;
    time_.tempo = 120.0;
  }

  const bench::BlockSize size_;
  std::vector<std::unique_ptr<StreamingTestInstance>> instances_;
  std::vector<bench::StereoBlock> blocks_;
  bench::HostThreads threads_;
  double block_ = 0;
  VstTimeInfo time_{};
  const std::function<void(std::size_t)> process_ = [this](std::size_t i) {
    bench::StereoBlock& b = blocks_[i];
    instances_[i]->ProcessBlock(time_, b.inputs[0], b.inputs[1], b.outputs[0], b.outputs[1]);
  };
};

class FloorSide final : public bench::BlockSide {
 public:
  FloorSide(const bench::BlockSize& size, const std::vector<bench::BenchUnit*>& units)
      : floor_(units, size.frames, size.instances), time_(&floor_.NextBlock()), threads_(size) {
    for (float level : bench::InputLevels(size.instances)) blocks_.emplace_back(size.frames, level);
  }

  bool Valid() const { return floor_.Valid(); }
  void Block() override { threads_.RunCycle(blocks_.size(), process_); }
  int Settle() override {
    floor_.NextBlock();
    return bench::SettleBlock(blocks_);
  }

 private:
  bench::StreamingFloor floor_;
  const bench::StreamingFloor::BlockTime* time_;
  std::vector<bench::StereoBlock> blocks_;
  bench::HostThreads threads_;
  const std::function<void(std::size_t)> process_ = [this](std::size_t i) {
    floor_.Step(static_cast<int>(i), *time_, blocks_[i].inputs, blocks_[i].outputs);
  };
};

std::unique_ptr<bench::BlockSide> MakeStreamingSide(benchmark::State& state,
                                                    const std::vector<bench::BenchUnit*>& units) {
  return std::make_unique<StreamingSide>(bench::BlockSize(state), units);
}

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
  return bench::RunPairs(argc, argv, "bench_streaming", "streaming_block", MakeStreamingSide, MakeFloorSide,
                         "streaming block of every instance against its floor", false);
}
