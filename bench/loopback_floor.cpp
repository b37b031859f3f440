/*
 * Times the bare socket work of a block of instances on loopback UDP and prints it beside the
 * block time a caller measured. Sizes hands out the instance and frame counts, which come back as
 * state.range(0) and range(1) and form the key into the shared results map. MeasureLoopbackFloor
 * fills one half of an entry and ReportBlock the other, and RunWithRatioTable prints the entries
 * once the benchmarks have run. UnitsFor supplies callers with simulated units that stay alive
 * between benchmarks. Neither the map nor the list of units has a lock, so they rely on calls from
 * one thread at a time.
 */
#include "loopback_floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "StreamPacket.h"
#include "sim/SimUnit.h"
#include "sim/UnitAddress.h"

namespace bench {

namespace {

// Mean microseconds per block, by (instances, frames), for the closing table.
struct Means {
  // Each half stays 0 until its own benchmark has run, so a filter that leaves one out shows as 0
  // in the table.
  double block = 0;
  double floor = 0;
};
// The ordered key sorts the table by instances, then by frames. A repeated run of the same size
// overwrites the earlier mean.
std::map<std::pair<int, int>, Means> results;

struct Percentiles {
  double mean;
  double p99;
  double max;
};

// Takes its own copy because it sorts. The p99 is the sample at index n * 99 / 100 after sorting:
// 198 of 200 samples, leaving one above it. An empty input gives zeros, which avoids dividing by
// zero.
Percentiles Summarise(std::vector<double> micros) {
  if (micros.empty()) return {0, 0, 0};
  double sum = 0;
  for (double value : micros) sum += value;
  std::sort(micros.begin(), micros.end());
  const std::size_t p99 = std::min(micros.size() - 1, micros.size() * 99 / 100);
  return {sum / static_cast<double>(micros.size()), micros[p99], micros.back()};
}

std::pair<int, int> SizeOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

// Two plain UDP sockets on 127.0.0.1: the host side sends and receives, the peer
// only stands in for the units.
class LoopbackPair {
 public:
  // Binding without a port lets the kernel pick a free one for each socket, so the addresses can
  // be read back with getsockname only after the loop. The one-second receive timeout turns a
  // missing reply into a failed HostReceive instead of an endless wait.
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
  // MSG_DONTWAIT ends the loop as soon as the queue is empty, without sitting out the receive
  // timeout.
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

}  // namespace

double Micros(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

namespace {

// Starts units in order until the asked index exists and keeps them for later calls, so asking for
// index 3 first starts 0 to 3. The number in the name passed to PickUnitAddress differs for each
// unit. A unit that fails to start is not stored, so the next call tries that index again.
simunit::SimUnit* Unit(const std::string& program, std::size_t index) {
  static std::vector<std::unique_ptr<simunit::SimUnit>> units;
  while (units.size() <= index) {
    simunit::UnitConfig config;
    config.address = simunit::PickUnitAddress(program + "#" + std::to_string(units.size()));
    config.streaming.recordLimit = 0;
    auto unit = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    if (config.address.empty() || !unit->Start(&why)) {
      std::fprintf(stderr, "%s: cannot start a unit: %s\n", program.c_str(), why.c_str());
      return nullptr;
    }
    units.push_back(std::move(unit));
  }
  return units[index].get();
}

}  // namespace

std::vector<simunit::SimUnit*> UnitsFor(benchmark::State& state, const std::string& program, int instances) {
  // Rounds up, so a partly used unit still counts: with 16 channels a unit, 17 instances need (17
  // + 15) / 16 = 2 units.
  const std::size_t unitCount = static_cast<std::size_t>((instances + kChannelsPerUnit - 1) / kChannelsPerUnit);
  std::vector<simunit::SimUnit*> units;
  for (std::size_t i = 0; i < unitCount; ++i) {
    units.push_back(Unit(program, i));
    if (!units.back()) {
      state.SkipWithError("no simulated unit");
      // Callers get either the full list or an empty one, never a list with a null in it.
      return {};
    }
  }
  return units;
}

// Per instance the timed part is two sends, audio and request, and one receive. Filling the host's
// queue beforehand and emptying the peer's afterwards stay outside the clock.
void MeasureLoopbackFloor(benchmark::State& state, bool reportLost) {
  const auto [instanceCount, frames] = SizeOf(state);
  LoopbackPair pair;
  if (!pair.Valid()) {
    state.SkipWithError("no loopback sockets");
    return;
  }
  const std::size_t audioBytes = AudioPacketBytes(static_cast<std::size_t>(frames));
  std::vector<unsigned char> audio(audioBytes, 0x3e);
  std::vector<unsigned char> request(kAudioRequestPacketBytes, 0x01);
  std::vector<unsigned char> reply(audioBytes, 0x3f);
  // Larger than any UDP payload, so no datagram is cut short.
  std::vector<unsigned char> buffer(65536);

  std::vector<double> micros;
  // Room reserved up front keeps the vector from growing during the first 65536 iterations.
  micros.reserve(1 << 16);
  std::uint64_t lost = 0;
  for (auto _ : state) {
    // The replies wait on the host socket, as the units' replies do.
    for (int i = 0; i < instanceCount; ++i) pair.PeerSend(reply.data(), reply.size());
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < instanceCount; ++i) {
      pair.HostSend(audio.data(), audio.size());
      pair.HostSend(request.data(), request.size());
      if (!pair.HostReceive(buffer.data(), buffer.size())) ++lost;
    }
    const Clock::duration took = Clock::now() - start;
    // The benchmark is registered with manual time, so this value, in seconds, is what the library
    // counts for the iteration.
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    micros.push_back(Micros(took));
    // 64 instances leave 128 datagrams here per iteration. Left unread, they would pile up in the
    // peer's receive buffer.
    pair.PeerDrain(buffer.data(), buffer.size());
  }
  const Percentiles stats = Summarise(micros);
  state.counters["us_per_instance"] = stats.mean / instanceCount;
  state.counters["p99_us"] = stats.p99;
  if (reportLost) state.counters["lost_replies"] = static_cast<double>(lost);
  results[{instanceCount, frames}].floor = stats.mean;
}

// Expects one entry per block, in microseconds, from a benchmark registered through Sizes. The
// mean is shared out over the instances: 640 us for 64 instances reports 10 us each.
void ReportBlock(benchmark::State& state, const std::vector<double>& micros) {
  const Percentiles stats = Summarise(micros);
  state.counters["us_per_instance"] = stats.mean / static_cast<double>(state.range(0));
  state.counters["p99_us"] = stats.p99;
  state.counters["max_us"] = stats.max;
  results[SizeOf(state)].block = stats.mean;
}

// Registers six sizes, three instance counts by two frame counts. Manual time obliges a benchmark
// using it to call SetIterationTime in each iteration.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"instances", "frames"});
  for (int instances : {1, 8, 64})
    for (int frames : {64, 256}) benchmark->Args({instances, frames});
  benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
}

int RunWithRatioTable(int argc, char** argv, const char* title, const char* blockColumn) {
  // Short by default, so a full run stays within a minute or so.
  static char defaultMinTime[] = "--benchmark_min_time=0.1";
  std::vector<char*> args(argv, argv + argc);
  const bool minTimeGiven = std::any_of(
      args.begin(), args.end(), [](const char* arg) { return std::strncmp(arg, "--benchmark_min_time", 20) == 0; });
  // Goes right behind the program name, and only when no argument begins with the flag's 20
  // characters, so a caller's own choice stands.
  if (!minTimeGiven) args.insert(args.begin() + 1, defaultMinTime);
  args.push_back(nullptr);
  // Leaves out the closing null. Initialize then lowers count as it removes the flags it knows,
  // and what remains is reported as unrecognised.
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (!results.empty()) {
    std::printf("\nmean microseconds per block: %s\n", title);
    std::printf("%10s %7s %12s %12s %8s\n", "instances", "frames", blockColumn, "floor_us", "ratio");
    for (const auto& [size, means] : results) {
      // Without a floor the ratio is printed as 0 rather than dividing by zero.
      const double ratio = means.floor > 0 ? means.block / means.floor : 0;
      std::printf("%10d %7d %12.2f %12.2f %8.2f\n", size.first, size.second, means.block, means.floor, ratio);
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
