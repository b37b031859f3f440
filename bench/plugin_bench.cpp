// What processReplacing of the streaming plug-in costs the host's audio thread, for
// 1, 8 and 64 instances of the built module loaded in the testbed host, against
// simulated units on loopback. Next to it, measured in the same run, the floor of
// the streaming benchmark: the bare loopback system calls of the same datagrams
// (per instance one send of the audio, one of the request and one receive).
//
// Instances take channels 0-15 of a unit, so 64 instances use four units. Each
// block waits, untimed, until the units have answered it, as a real unit keeps up.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StreamPacket.h"
#include "VstHost.h"
#include "sim/SimUnit.h"
#include "sim/UnitAddress.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannelsPerUnit = 16;
constexpr auto kUnitWait = std::chrono::milliseconds(5000);
constexpr int kWarmUpBlocks = 20;
constexpr float kSampleRate = 48000.0f;

struct Means {
  double block = 0;
  double floor = 0;
};
std::map<std::pair<int, int>, Means> results;

simunit::SimUnit* Unit(std::size_t index) {
  static std::vector<std::unique_ptr<simunit::SimUnit>> units;
  while (units.size() <= index) {
    simunit::UnitConfig config;
    config.address = simunit::PickUnitAddress("bench_plugin#" + std::to_string(units.size()));
    config.streaming.recordLimit = 0;
    auto unit = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    if (config.address.empty() || !unit->Start(&why)) {
      std::fprintf(stderr, "bench_plugin: cannot start a unit: %s\n", why.c_str());
      return nullptr;
    }
    units.push_back(std::move(unit));
  }
  return units[index].get();
}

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

struct Percentiles {
  double mean;
  double p99;
  double max;
};

Percentiles Summarise(std::vector<double> micros) {
  if (micros.empty()) return {0, 0, 0};
  double sum = 0;
  for (double value : micros) sum += value;
  std::sort(micros.begin(), micros.end());
  const std::size_t p99 = std::min(micros.size() - 1, micros.size() * 99 / 100);
  return {sum / static_cast<double>(micros.size()), micros[p99], micros.back()};
}

double Micros(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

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
  const std::size_t unitCount = static_cast<std::size_t>((instanceCount + kChannelsPerUnit - 1) / kChannelsPerUnit);
  std::vector<simunit::SimUnit*> units;
  for (std::size_t i = 0; i < unitCount; ++i) {
    units.push_back(Unit(i));
    if (!units.back()) {
      state.SkipWithError("no simulated unit");
      return;
    }
  }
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
    micros.push_back(Micros(took));
    if (outLeft[0] == 0.0f) ++silent;  // the last instance's block played nothing
    if (!finishBlock()) {
      state.SkipWithError("a unit did not answer");
      break;
    }
  }
  for (auto& host : hosts) host->unload();

  const Percentiles stats = Summarise(micros);
  state.counters["us_per_instance"] = stats.mean / instanceCount;
  state.counters["p99_us"] = stats.p99;
  state.counters["max_us"] = stats.max;
  state.counters["silent_blocks"] = static_cast<double>(silent);
  results[{instanceCount, frames}].block = stats.mean;
}

// Two plain UDP sockets on 127.0.0.1: the host side sends and receives, the peer
// only stands in for the units. The same floor as the streaming benchmark's.
class LoopbackPair {
 public:
  LoopbackPair() {
    for (int* fd : {&host_, &peer_}) {
      *fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(*fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      const int bytes = 4 << 20;
      setsockopt(*fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
      setsockopt(*fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
      const timeval wait{1, 0};
      setsockopt(*fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    socklen_t length = sizeof hostAddress_;
    getsockname(host_, reinterpret_cast<sockaddr*>(&hostAddress_), &length);
    length = sizeof peerAddress_;
    getsockname(peer_, reinterpret_cast<sockaddr*>(&peerAddress_), &length);
  }
  ~LoopbackPair() {
    close(host_);
    close(peer_);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;

  bool Valid() const { return host_ >= 0 && peer_ >= 0; }
  void HostSend(const void* bytes, std::size_t size) const {
    sendto(host_, bytes, size, 0, reinterpret_cast<const sockaddr*>(&peerAddress_), sizeof peerAddress_);
  }
  bool HostReceive(void* buffer, std::size_t size) const {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    return recvfrom(host_, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0;
  }
  void PeerSend(const void* bytes, std::size_t size) const {
    sendto(peer_, bytes, size, 0, reinterpret_cast<const sockaddr*>(&hostAddress_), sizeof hostAddress_);
  }
  void PeerDrain(void* buffer, std::size_t size) const {
    while (recv(peer_, buffer, size, MSG_DONTWAIT) > 0) {
    }
  }

 private:
  int host_ = -1;
  int peer_ = -1;
  sockaddr_in hostAddress_{};
  sockaddr_in peerAddress_{};
};

void BM_LoopbackFloor(benchmark::State& state) {
  const int instanceCount = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  LoopbackPair pair;
  if (!pair.Valid()) {
    state.SkipWithError("no loopback sockets");
    return;
  }
  const std::size_t audioBytes = AudioPacketBytes(static_cast<std::size_t>(frames));
  std::vector<unsigned char> audio(audioBytes, 0x3e);
  std::vector<unsigned char> request(kAudioRequestPacketBytes, 0x01);
  std::vector<unsigned char> reply(audioBytes, 0x3f);
  std::vector<unsigned char> buffer(65536);

  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    for (int i = 0; i < instanceCount; ++i) pair.PeerSend(reply.data(), reply.size());
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < instanceCount; ++i) {
      pair.HostSend(audio.data(), audio.size());
      pair.HostSend(request.data(), request.size());
      pair.HostReceive(buffer.data(), buffer.size());
    }
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    micros.push_back(Micros(took));
    pair.PeerDrain(buffer.data(), buffer.size());
  }
  const Percentiles stats = Summarise(micros);
  state.counters["us_per_instance"] = stats.mean / instanceCount;
  state.counters["p99_us"] = stats.p99;
  results[{instanceCount, frames}].floor = stats.mean;
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"instances", "frames"});
  for (int instances : {1, 8, 64})
    for (int frames : {64, 256}) benchmark->Args({instances, frames});
  benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PluginProcessReplacing)->Apply(Sizes);
BENCHMARK(BM_LoopbackFloor)->Apply(Sizes);

void PrintSummary() {
  if (results.empty()) return;
  std::printf("\nmean microseconds per block: processReplacing of every instance against the loopback floor\n");
  std::printf("%10s %7s %12s %12s %8s\n", "instances", "frames", "plugin_us", "floor_us", "ratio");
  for (const auto& [size, means] : results) {
    const double ratio = means.floor > 0 ? means.block / means.floor : 0;
    std::printf("%10d %7d %12.2f %12.2f %8.2f\n", size.first, size.second, means.block, means.floor, ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Short by default, so a full run stays within a minute or so.
  static char defaultMinTime[] = "--benchmark_min_time=0.1";
  std::vector<char*> args(argv, argv + argc);
  const bool minTimeGiven = std::any_of(
      args.begin(), args.end(), [](const char* arg) { return std::strncmp(arg, "--benchmark_min_time", 20) == 0; });
  if (!minTimeGiven) args.insert(args.begin() + 1, defaultMinTime);
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
