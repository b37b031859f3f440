// The memory pelorin-vst-host takes for a long file: the gain test plug-in run offline
// over a 24-bit stereo file at 48 kHz of ten minutes, its output written as float, beside
// the floor of the same run over one second. The host streams input and output in pieces,
// so the two should be alike and the long one well under 100 MB; the figure is the
// child's peak resident set (wait4's ru_maxrss).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr double kGoalMb = 100.0;

std::map<long, double> g_peakMb;

std::string BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// A stereo tone of `seconds`, 24-bit, written a second at a time.
bool MakeInput(const std::string& path, long seconds) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!sound) return false;
  std::vector<float> second(2 * kRate);
  bool ok = true;
  for (long s = 0; s < seconds && ok; ++s) {
    for (int f = 0; f < kRate; ++f)
      second[2 * f] = second[2 * f + 1] = 0.5f * static_cast<float>(std::sin(0.05 * (s * kRate + f)));
    ok = sf_writef_float(sound, second.data(), kRate) == kRate;
  }
  return sf_close(sound) == 0 && ok;
}

// The host's peak resident set in MB, or a negative number when it failed.
double PeakOfRun(const std::string& in, const std::string& out) {
  const std::string host = BinFolder() + "/pelorin-vst-host";
  const std::string plugin = BinFolder() + "/vst_gain.so";
  std::vector<std::string> words = {host, plugin, "--in", in, "--out", out, "--block", "512"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawn(&child, host.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1.0;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LongFilePeakMemory(benchmark::State& state) {
  const long seconds = state.range(0);
  const fs::path folder = fs::temp_directory_path() / ("pelorin-long-file-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string in = (folder / "in.wav").string();
  if (!MakeInput(in, seconds)) {
    state.SkipWithError("could not write the input");
    fs::remove_all(folder);
    return;
  }
  double peak = 0.0;
  for (auto _ : state) {
    peak = PeakOfRun(in, (folder / "out.wav").string());
    if (peak < 0.0) {
      state.SkipWithError("the host failed");
      break;
    }
  }
  state.counters["peak_MB"] = peak;
  state.counters["input_MB"] = static_cast<double>(fs::file_size(in)) / (1024.0 * 1024.0);
  g_peakMb[seconds] = peak;
  fs::remove_all(folder);
}

// The floor first: one second, then ten minutes.
BENCHMARK(BM_LongFilePeakMemory)->ArgName("seconds")->Arg(1)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_peakMb.count(1) && g_peakMb.count(600))
    std::printf(
        "\npeak memory of pelorin-vst-host: %.1f MB for 10 minutes, %.1f MB for 1 second (floor), ratio %.2f; "
        "goal under %.0f MB: %s\n",
        g_peakMb[600], g_peakMb[1], g_peakMb[600] / g_peakMb[1], kGoalMb, g_peakMb[600] < kGoalMb ? "met" : "not met");
  return 0;
}
