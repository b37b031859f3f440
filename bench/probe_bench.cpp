// The cost of examining plug-ins: one probe of the gain test plug-in (start Sondrel,
// poll, read the record) and a detection run over a folder of N plug-ins, beside
// their floor: the waits the probe cannot avoid, the host object's 200 ms closing
// pump inside the probe and one 50 ms poll of the runner that sees it gone, plus the
// start and end of one child process. The closing lines give each one's median and
// its ratio to the floor's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CVstPluginInfo.h"
#include "PluginDetection.h"
#include "ProbeRunner.h"
#include "ProgramFolder.h"
#include "win/clock.h"
#include "win/handle.h"
#include "win/process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr win::DWORD kClosingPumpMs = 200;
constexpr win::DWORD kPollMs = 50;
constexpr int kProbeRuns = 10;

double g_floorMs = 0;
double g_probeMs = 0;
std::vector<std::pair<int, double>> g_scanMsPerPlugIn;

double Millis(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string GainPath() { return ProgramFolder() + "/vst_gain.so"; }

void BM_ProbeFloor(benchmark::State& state) {
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = Clock::now();
    win::HANDLE child = win::SpawnProcess("/bin/true", {}, win::SpawnOptions{true, {}});
    if (!child || win::WaitForSingleObject(child, 5000) != win::WAIT_OBJECT_0) {
      state.SkipWithError("no child");
      break;
    }
    win::CloseHandle(child);
    win::Sleep(kClosingPumpMs);
    win::Sleep(kPollMs);
    runs.push_back(Millis(Clock::now() - start));
  }
  g_floorMs = Median(runs);
  state.counters["median_ms"] = g_floorMs;
}
BENCHMARK(BM_ProbeFloor)->Unit(benchmark::kMillisecond)->Iterations(kProbeRuns);

void BM_ProbeOnePlugIn(benchmark::State& state) {
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int code = RunProbe(GainPath(), kScanProbeTimeoutMs, false);
    runs.push_back(Millis(Clock::now() - start));
    if (code != 0) {
      state.SkipWithError("the probe failed");
      break;
    }
    CVstPluginInfo record;
    record.Load(true);
    if (!record.isValidPlugin) {
      state.SkipWithError("the probe found no plug-in");
      break;
    }
  }
  g_probeMs = Median(runs);
  state.counters["median_ms"] = g_probeMs;
  // The runner sees the probe gone only at its next poll, so a probe whose own work
  // overruns the first poll by a little takes a whole poll more.
  if (!runs.empty()) {
    state.counters["min_ms"] = *std::min_element(runs.begin(), runs.end());
    state.counters["max_ms"] = *std::max_element(runs.begin(), runs.end());
  }
}
BENCHMARK(BM_ProbeOnePlugIn)->Unit(benchmark::kMillisecond)->Iterations(kProbeRuns);

void BM_ScanFolder(benchmark::State& state) {
  const int plugIns = static_cast<int>(state.range(0));
  std::string folder = std::string(getenv("WIN_ROOT")) + "/scan-" + std::to_string(plugIns);
  fs::create_directories(folder);
  for (int i = 0; i < plugIns; ++i) {
    std::string link = folder + "/gain" + std::to_string(i) + ".so";
    if (!fs::exists(link)) fs::create_symlink(GainPath(), link);
  }
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = Clock::now();
    RunOptions options;
    options.unattended = true;
    options.vendor = "Pelorin Testbed";
    options.scanFolder = folder;
    PluginDetection detection(options);
    detection.DetectPlugins(0);
    runs.push_back(Millis(Clock::now() - start));
  }
  const double perPlugIn = Median(runs) / plugIns;
  g_scanMsPerPlugIn.emplace_back(plugIns, perPlugIn);
  state.counters["plug-ins"] = plugIns;
  state.counters["ms_per_plug-in"] = perPlugIn;
}
BENCHMARK(BM_ScanFolder)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // A machine-state root of the benchmark's own, with the host's plug-in folder.
  char root[] = "/tmp/pelorin-probe-bench-XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("WIN_ROOT", root, 1);
  fs::create_directories(std::string(root) + "/Program Files/Common Files/Velmar/DAE/Plug-Ins");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto ratio = [](double ms) { return g_floorMs > 0 ? ms / g_floorMs : 0; };
  std::printf("\nfloor of one probe (%u ms closing pump, one %u ms poll, one child start): median %.1f ms\n",
              kClosingPumpMs, kPollMs, g_floorMs);
  if (g_probeMs > 0) std::printf("one probe: median %.1f ms, ratio to the floor %.3f\n", g_probeMs, ratio(g_probeMs));
  for (const auto& [plugIns, ms] : g_scanMsPerPlugIn)
    std::printf("scan of %d plug-ins: median %.1f ms per plug-in, ratio to the floor %.3f\n", plugIns, ms, ratio(ms));
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
