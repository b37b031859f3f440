// The cost of examining plug-ins: one probe of the gain test plug-in (start Sondrel,
// poll, read the record), a detection run over a folder of N plug-ins, and beside them
// the floor of starting and ending an empty child process. The closing line gives the
// ratio of one probe to the floor; the runner's 50 ms polls and the host object's
// 200 ms closing pump are expected to dominate it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CVstPluginInfo.h"
#include "PluginDetection.h"
#include "ProbeRunner.h"
#include "ProgramFolder.h"
#include "win/handle.h"
#include "win/process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double g_probeMs = 0;
double g_floorMs = 0;

std::string GainPath() { return ProgramFolder() + "/vst_gain.so"; }

void BM_EmptyChildFloor(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    win::HANDLE child = win::SpawnProcess("/bin/true", {}, win::SpawnOptions{true, {}});
    if (!child || win::WaitForSingleObject(child, 5000) != win::WAIT_OBJECT_0) state.SkipWithError("no child");
    win::CloseHandle(child);
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  g_floorMs = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmptyChildFloor)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ProbeOnePlugIn(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    int code = RunProbe(GainPath(), kScanProbeTimeoutMs, false);
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (code != 0) state.SkipWithError("the probe failed");
    CVstPluginInfo record;
    record.Load(true);
    benchmark::DoNotOptimize(record.uniqueIdentifier);
  }
  g_probeMs = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProbeOnePlugIn)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScanFolder(benchmark::State& state) {
  std::string folder = std::string(getenv("WIN_ROOT")) + "/scan-" + std::to_string(state.range(0));
  fs::create_directories(folder);
  for (int i = 0; i < state.range(0); ++i) {
    std::string link = folder + "/gain" + std::to_string(i) + ".so";
    if (!fs::exists(link)) fs::create_symlink(GainPath(), link);
  }
  for (auto _ : state) {
    RunOptions options;
    options.unattended = true;
    options.vendor = "Pelorin Testbed";
    options.scanFolder = folder;
    PluginDetection detection(options);
    detection.DetectPlugins(0);
  }
  state.counters["plug-ins"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ScanFolder)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // A machine-state root of the benchmark's own, with the host's plug-in folder.
  char root[] = "/tmp/pelorin-probe-bench-XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("WIN_ROOT", root, 1);
  fs::create_directories(std::string(root) + "/Program Files/Common Files/Velmar/DAE/Plug-Ins");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_floorMs > 0 && g_probeMs > 0)
    std::printf("one probe %.1f ms, empty child %.2f ms: ratio %.0f\n", g_probeMs, g_floorMs, g_probeMs / g_floorMs);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
