// What the RTAS plug-in library's render path costs per block: the host's call of the
// library's render callback with an instance block, through to a plug-in's RenderAudio,
// beside a direct call of the same DSP with the same buffers, in the same run. The DSP is
// the render test plug-in's stereo gain; blocks are 64 frames unless an argument says
// otherwise. The closing line prints the library's share over the direct call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "CEffectProcessRTAS.h"

namespace {

constexpr std::int32_t kChannels = 2;
constexpr float kGain = 2.0f;

// The DSP both sides run, called as a host calls a plug-in's routine: never inlined into
// the timing loop, where the compiler would hoist the channel set-up out of it.
[[gnu::noinline]] void Gain(float* const* inputs, float* const* outputs, std::int32_t samples) {
  for (std::int32_t c = 0; c < kChannels; ++c)
    for (std::int32_t i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i] * kGain;
}

class GainProcess final : public CEffectProcessRTAS {
 public:
  void RenderAudio(float** inputs, float** outputs, std::int32_t samples) override { Gain(inputs, outputs, samples); }
};

// Host-owned connection records and buffers, and the instance block over them.
struct Instance {
  explicit Instance(std::int32_t frames)
      : buffers(2 * kChannels, std::vector<float>(static_cast<std::size_t>(frames), 0.5f)),
        connections(2 * kChannels),
        record{static_cast<CProcess*>(&process),
               process.GetInputConnections(),
               process.GetOutputConnections(),
               kChannels,
               kChannels,
               0,
               1},
        block(kInstanceBlockFirstSlot + 2 * kChannels, 0) {
    block[kInstanceBlockRenderRecord] = reinterpret_cast<std::uintptr_t>(&record);
    for (std::size_t s = 0; s < connections.size(); ++s) {
      connections[s].buffer = buffers[s].data();
      block[kInstanceBlockFirstSlot + s] = reinterpret_cast<std::uintptr_t>(&connections[s]);
    }
    context.silentBuffer = buffers[0].data();
    context.sampleCount = frames;
  }
  GainProcess process;
  std::vector<std::vector<float>> buffers;
  std::vector<SConnectionRecord> connections;
  SRenderRecord record;
  std::vector<std::uintptr_t> block;
  SRenderContext context{};
};

double g_directNs = 0;
double g_libraryNs = 0;

void BM_DirectDsp(benchmark::State& state) {
  Instance instance(static_cast<std::int32_t>(state.range(0)));
  float* inputs[kChannels] = {instance.buffers[0].data(), instance.buffers[1].data()};
  float* outputs[kChannels] = {instance.buffers[2].data(), instance.buffers[3].data()};
  for (auto _ : state) {
    Gain(inputs, outputs, instance.context.sampleCount);
    benchmark::DoNotOptimize(outputs[0][0]);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectDsp)->Arg(64)->Arg(32)->Arg(1024);

void BM_RenderCallback(benchmark::State& state) {
  Instance instance(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    CEffectProcessRTAS::RenderCallback(instance.block.data(), &instance.context);
    benchmark::DoNotOptimize(instance.buffers[2][0]);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderCallback)->Arg(64)->Arg(32)->Arg(1024);

// Keeps the 64-frame figures of both for the closing line.
class Keeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const double ns = run.GetAdjustedRealTime();
      if (name == "BM_DirectDsp/64") g_directNs = ns;
      if (name == "BM_RenderCallback/64") g_libraryNs = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Keeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_directNs > 0 && g_libraryNs > 0) {
    const double share = (g_libraryNs - g_directNs) / g_directNs * 100.0;
    std::printf(
        "\nrender path at 64 frames: %.1f ns per block, direct DSP %.1f ns; library share %.1f %% "
        "(floor: at most 5 %%): %s\n",
        g_libraryNs, g_directNs, share, share <= 5.0 ? "met" : "NOT MET");
  }
  return 0;
}
