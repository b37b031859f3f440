// What the adapter template costs per block: a VST plug-in rendered through a template
// process on the library's render callback (as the host's worker calls it), beside the same
// plug-in's own processReplacing called directly with buffers of the same size, in the same
// run, at 64 and 256 frames. The direct call is the floor; the closing lines print the
// wrapped time over it for each plug-in and size (goal: at most 1.05x).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CTemplateNoUIProcessRTAS.h"
#include "CZanShared.h"
#include "support/DirectPlugIn.h"
#include "support/TemplateFieldsForTests.h"
#include "testing/ZanSharedServiceOverride.h"

namespace {

constexpr int kChannels = 2;
constexpr float kLevel = 0.25f;

struct PlugIn {
  std::string label;
  std::string path;
};

// The Debian equaliser (a DSP nobody here wrote) and the project's gain plug-in.
std::vector<PlugIn> PlugIns(const std::string& binFolder) {
  std::vector<PlugIn> found;
  for (const PlugIn& p : {PlugIn{"3BandEQ", "/usr/lib/vst/3BandEQ-vst.so"}, PlugIn{"gain", binFolder + "/vst_gain.so"}})
    if (std::filesystem::exists(p.path)) found.push_back(p);
  return found;
}

// One template process of the plug-in with host buffers and the instance block over them;
// the host's block size is known before the process is made, so no block waits.
class Wrapped {
 public:
  Wrapped(const std::string& path, int frames)
      : buffers_(2 * kChannels, std::vector<float>(static_cast<std::size_t>(frames), kLevel)),
        silence_(static_cast<std::size_t>(frames)) {
    OverrideZanSharedService(&shared_);
    shared_.NotifyBufferChange(0, frames);
    SetTemplateField(TemplateField::kPath, path);
    process_ = std::make_unique<CTemplateNoUIProcessRTAS>(kChannels, kChannels);
    process_->Initialize();
    record_ = SRenderRecord{static_cast<CProcess*>(process_.get()), nullptr, nullptr, kChannels, kChannels, 0, 1};
    for (auto& buffer : buffers_) places_.push_back(buffer.data());
    block_.assign(kInstanceBlockFirstSlot, 0);
    block_[kInstanceBlockRenderRecord] = reinterpret_cast<std::uintptr_t>(&record_);
    for (float*& place : places_) block_.push_back(reinterpret_cast<std::uintptr_t>(&place));
    context_ = SRenderContext{silence_.data(), 0, frames, frames, 0};
  }
  ~Wrapped() {
    process_->PrepareForRemoval();
    process_.reset();
    EndZanSharedServiceOverride();
  }
  void Render() { CEffectProcessRTAS::RenderCallback(block_.data(), &context_); }
  float Output() const { return buffers_[kChannels][1]; }

 private:
  CZanShared shared_;
  std::vector<std::vector<float>> buffers_;
  std::vector<float> silence_;
  std::vector<float*> places_;
  SRenderRecord record_{};
  std::vector<std::uintptr_t> block_;
  SRenderContext context_{};
  std::unique_ptr<CTemplateNoUIProcessRTAS> process_;
};

// Nanoseconds per block by plug-in and size: {direct, wrapped}.
std::map<std::pair<std::string, int>, std::pair<double, double>> g_times;

void PerBlock(benchmark::State& state) {
  state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Direct(benchmark::State& state, const PlugIn& plugIn) {
  const int frames = static_cast<int>(state.range(0));
  DirectPlugIn direct(plugIn.path);
  if (!direct.Effect()) {
    state.SkipWithError("the plug-in did not load");
    return;
  }
  direct.Start(frames);
  std::vector<std::vector<float>> buffers(2 * kChannels, std::vector<float>(static_cast<std::size_t>(frames), kLevel));
  float* inputs[kChannels] = {buffers[0].data(), buffers[1].data()};
  float* outputs[kChannels] = {buffers[2].data(), buffers[3].data()};
  for (auto _ : state) {
    direct.Process(inputs, outputs, frames);
    benchmark::DoNotOptimize(outputs[0][1]);
    benchmark::ClobberMemory();
  }
  PerBlock(state);
}

void ThroughTheTemplate(benchmark::State& state, const PlugIn& plugIn) {
  const int frames = static_cast<int>(state.range(0));
  Wrapped wrapped(plugIn.path, frames);
  for (auto _ : state) {
    wrapped.Render();
    benchmark::DoNotOptimize(wrapped.Output());
    benchmark::ClobberMemory();
  }
  PerBlock(state);
}

// Keeps every figure for the closing lines.
class Keeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates of repetitions are named like runs ("..._mean") and are no block times.
      if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
      // Names are "<side>/<plug-in>/<frames>".
      const std::string name = run.benchmark_name();
      const std::size_t first = name.find('/');
      const std::size_t last = name.rfind('/');
      if (first == std::string::npos || last == first) continue;
      const std::string side = name.substr(0, first);
      const std::string plugIn = name.substr(first + 1, last - first - 1);
      const int frames = std::stoi(name.substr(last + 1));
      auto& times = g_times[{plugIn, frames}];
      double& kept = side == "Direct" ? times.first : times.second;
      // With repetitions, the fastest: the one the rest of a shared machine disturbed least.
      const double time = run.GetAdjustedRealTime();
      if (kept <= 0 || time < kept) kept = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string binFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  const std::vector<PlugIn> plugIns = PlugIns(binFolder);
  for (const PlugIn& plugIn : plugIns) {
    for (int frames : {64, 256}) {
      benchmark::RegisterBenchmark(("Direct/" + plugIn.label).c_str(), Direct, plugIn)->Arg(frames);
      benchmark::RegisterBenchmark(("Template/" + plugIn.label).c_str(), ThroughTheTemplate, plugIn)->Arg(frames);
    }
  }
  Keeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const auto& [key, times] : g_times) {
    const auto& [direct, wrapped] = times;
    if (direct <= 0 || wrapped <= 0) continue;
    const double ratio = wrapped / direct;
    std::printf(
        "%s at %d frames: through the template %.1f ns per block, floor (its own processReplacing) %.1f ns; "
        "%.3fx (goal: at most 1.05x): %s\n",
        key.first.c_str(), key.second, wrapped, direct, ratio, ratio <= 1.05 ? "met" : "NOT MET");
  }
  if (plugIns.empty()) std::printf("template render: no plug-in to measure\n");
  return 0;
}
