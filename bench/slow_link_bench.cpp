// processReplacing of Quorvin FX over a link slower than the stream: in a network
// namespace of the program's own, loopback is shaped to 2 Mbit/s with a token bucket
// (a queue of 4 MB, so that it holds datagrams rather than dropping them, and the
// sockets' send queues fill), while 16 instances stream 64-frame blocks to one
// simulated unit, paced as a host's audio thread at 44.1 kHz. The audio thread must
// never wait on the network: every block stays well under the budget while the link
// is saturated, the datagrams that could not be queued are dropped and counted as
// dropouts, and the stream recovers once the link is back.
//
// Printed: the block times before, while and after the link is saturated, the
// datagrams the kernel refused to queue (Udp SndbufErrors of the namespace), the
// client's own count from its debug log, the dropout light, and how long the stream
// took to play again. Skipped, with a message, where no namespace can be made.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BlockTimes.h"
#include "DebugMessage.h"
#include "QuorvinClient.h"
#include "QuorvinModule.h"
#include "VstHost.h"
#include "sim/PrivateLoopback.h"
#include "sim/SimUnit.h"
#include "sim/UnitAddress.h"
#include "win/testing/dnssd.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInstances = 16;
constexpr int kFrames = 64;
constexpr double kSampleRate = bench::kBudgetSampleRate;
constexpr char kSlowLink[] = "tbf rate 2mbit burst 4kb limit 4mb";
// What the audio thread must never take for one instance's block on a saturated link.
constexpr double kMostMicros = 1000.0;
constexpr int kSaturatedBlocks = 3 * static_cast<int>(kSampleRate) / kFrames;   // 3 s
constexpr int kMostBlocksToPlay = 5 * static_cast<int>(kSampleRate) / kFrames;  // 5 s
constexpr int kSettledBlocks = 200;
constexpr int kAudioPriority = 70;

// Datagrams this namespace's UDP sends could not queue for want of send-buffer room.
std::uint64_t SendBufferErrors() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names, values;
  for (std::string line; std::getline(snmp, line);) {
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
    } else {
      values = line;
      break;
    }
  }
  std::istringstream n(names), v(values);
  for (std::string name, value; n >> name && v >> value;)
    if (name == "SndbufErrors") return std::stoull(value);
  return 0;
}

// The client's count in the last "send dropped" line of its debug log, and how many
// such lines there were.
struct LoggedDrops {
  std::uint64_t lines = 0;
  std::uint64_t lastCount = 0;
};

LoggedDrops ReadLoggedDrops(const std::string& path) {
  DebugMessageFlush();
  LoggedDrops drops;
  std::ifstream log(path);
  for (std::string line; std::getline(log, line);) {
    if (line.find("send dropped") == std::string::npos) continue;
    ++drops.lines;
    const std::size_t at = line.rfind('(');
    if (at != std::string::npos) drops.lastCount = std::strtoull(line.c_str() + at + 1, nullptr, 10);
  }
  return drops;
}

// What the blocks of one phase showed.
struct Phase {
  explicit Phase(int blockCount)
      : blocks(blockCount),
        one(static_cast<std::size_t>(blockCount) * kInstances),
        all(static_cast<std::size_t>(blockCount)) {}
  int blocks;
  bench::BlockTimes one;  // each processReplacing
  bench::BlockTimes all;  // each host block of all instances
  std::uint64_t silent = 0;
  std::uint64_t waited = 0;  // processReplacing calls in which the thread waited
};

// How often the calling thread gave up its core of its own accord: it waited (a
// blocking system call, a lock). Being preempted by a busy machine does not count.
long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// A host's audio thread runs at a real-time priority where it may; then the machine's
// other work does not preempt it. Threads started afterwards would inherit it.
const char* TakeRealTimePriority() {
  sched_param param{};
  param.sched_priority = kAudioPriority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0 ? "real-time (SCHED_FIFO)"
                                                                        : "normal (no real-time priority allowed)";
}

class Session {
 public:
  bool Start(std::string* why) {
    simunit::UnitConfig config;
    config.address = simunit::PickUnitAddress("bench_slow_link", why);
    config.streaming.recordLimit = 0;
    unit_ = std::make_unique<simunit::SimUnit>(config);
    if (config.address.empty() || !unit_->Start(why)) return false;
    vsthost::HostSettings settings;
    settings.sampleRate = static_cast<float>(kSampleRate);
    settings.blockSize = kFrames;
    for (int i = 0; i < kInstances; ++i) {
      auto host = std::make_unique<vsthost::VstHost>(settings);
      if (!host->load(bench::QuorvinModulePath())) {
        *why = "cannot load the plug-in: " + host->error();
        return false;
      }
      host->open();
      if (host->setChunk(bench::ManualPreset(unit_->AddressValue(), i), true) == 0) {
        *why = "the plug-in refused the preset";
        return false;
      }
      host->resume();
      host->setRecordingCalls(false);
      hosts_.push_back(std::move(host));
      levels_.push_back(static_cast<float>(i + 1) / 128.0f);
      blocks_.emplace_back(kFrames, levels_.back());
    }
    next_ = Clock::now();
    return true;
  }

  ~Session() {
    for (auto& host : hosts_) host->unload();
  }

  // One host block of every instance, at the block's time on the host's clock, noted
  // in `phase` when given; the instances that did not play the unit's answer.
  int Block(Phase* phase) {
    next_ += std::chrono::nanoseconds(static_cast<long long>(1e9 * kFrames / kSampleRate));
    const auto wake = std::chrono::duration_cast<std::chrono::nanoseconds>(next_.time_since_epoch());
    const timespec at{static_cast<time_t>(wake.count() / 1'000'000'000),
                      static_cast<long>(wake.count() % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
    const Clock::time_point blockStart = Clock::now();
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
      AEffect* effect = hosts_[i]->effect();
      const long switchesBefore = phase ? VoluntarySwitches() : 0;
      const Clock::time_point start = Clock::now();
      effect->processReplacing(effect, blocks_[i].inputs, blocks_[i].outputs, kFrames);
      const Clock::time_point end = Clock::now();
      if (!phase) continue;
      phase->one.Add(std::chrono::duration<double, std::micro>(end - start).count());
      if (VoluntarySwitches() != switchesBefore) ++phase->waited;
    }
    if (phase) phase->all.Add(std::chrono::duration<double, std::micro>(Clock::now() - blockStart).count());
    int silent = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i)
      if (!blocks_[i].Played(levels_[i])) ++silent;
    if (phase) phase->silent += static_cast<std::uint64_t>(silent);
    for (auto& host : hosts_) host->time().advance(kFrames, static_cast<float>(kSampleRate));
    return silent;
  }

  // Blocks until every instance plays; how many it took, or none within the limit.
  int BlocksUntilAllPlay() {
    for (int blocks = 1; blocks <= kMostBlocksToPlay; ++blocks)
      if (Block(nullptr) == 0) return blocks;
    return -1;
  }

 private:
  std::unique_ptr<simunit::SimUnit> unit_;
  std::vector<std::unique_ptr<vsthost::VstHost>> hosts_;
  std::vector<float> levels_;
  std::vector<bench::StereoBlock> blocks_;
  Clock::time_point next_;
};

void Run(Session& session, Phase& phase) {
  for (int i = 0; i < phase.blocks; ++i) session.Block(&phase);
}

void Print(const char* name, const Phase& phase) {
  const auto one = phase.one.Summarise();
  const auto all = phase.all.Summarise();
  std::printf("%-22s | %8.1f %8.1f %9.1f | %8.1f %8.1f %9.1f | %6zu %8llu %6llu\n", name, one.median, one.p99, one.max,
              all.median, all.p99, all.max, phase.all.Count(), static_cast<unsigned long long>(phase.silent),
              static_cast<unsigned long long>(phase.waited));
}

}  // namespace

int main() {
  // A namespace of its own can only be made while this is the process's one thread.
  std::string why;
  if (!simunit::EnterPrivateLoopback(&why)) {
    std::printf("bench_slow_link: skipped, no network namespace of its own: %s\n", why.c_str());
    return 0;
  }
  // Nothing outside the namespace is browsed, and the client's log goes to a file read
  // below.
  win::dnssd::UseDriverFromStart(win::dnssd::Driver::kScripted);
  char logPath[] = "/tmp/bench_slow_link-XXXXXX";
  const int logFile = mkstemp(logPath);
  if (logFile < 0) {
    std::perror("bench_slow_link: mkstemp");
    return 1;
  }
  close(logFile);
  setenv("QUORVIN_DEBUG_PRINT_FILE", logPath, 1);
  unsetenv("QUORVIN_NO_DEBUG_PRINT");
  unsetenv("QUORVIN_DEBUG_PRINT_IMMEDIATELY");

  int result = 0;
  {
    Session session;
    const bool started = session.Start(&why);
    // After the unit's and the host's threads have started, which keep their own.
    const char* priority = TakeRealTimePriority();
    if (!started) {
      std::printf("bench_slow_link: cannot start: %s\n", why.c_str());
      result = 1;
    } else {
      std::printf(
          "%d instances x %d frames at %.1f kHz, paced in real time, one simulated unit; link: loopback "
          "shaped \"%s\"\n",
          kInstances, kFrames, kSampleRate / 1000.0, kSlowLink);
      std::printf("audio thread: %s\n", priority);
      std::printf(
          "times in microseconds: one instance's processReplacing, and the host block of all instances; "
          "silent: instance blocks without the unit's answer; waited: processReplacing calls in which the "
          "thread waited (gave up its core)\n");
      std::printf("%-22s | %8s %8s %9s | %8s %8s %9s | %6s %8s %6s\n", "phase", "median", "p99", "worst", "median",
                  "p99", "worst", "blocks", "silent", "waited");
      if (session.BlocksUntilAllPlay() < 0) {
        std::printf("bench_slow_link: the instances never all played on the free link\n");
        result = 1;
      }
      Phase free(kSettledBlocks);
      Run(session, free);
      Print("link free", free);

      const std::uint64_t refusedBefore = SendBufferErrors();
      QuorvinClient::SetAudioDropouts(false);
      if (!simunit::ShapeLoopback(kSlowLink, &why)) {
        std::printf("bench_slow_link: cannot shape the link: %s\n", why.c_str());
        return 1;
      }
      Phase slow(kSaturatedBlocks);
      Run(session, slow);
      const std::uint64_t refused = SendBufferErrors() - refusedBefore;
      const bool light = QuorvinClient::AudioDropouts();
      Print("link saturated (3 s)", slow);

      if (!simunit::UnshapeLoopback(&why)) {
        std::printf("bench_slow_link: cannot restore the link: %s\n", why.c_str());
        return 1;
      }
      const Clock::time_point restored = Clock::now();
      const int toPlay = session.BlocksUntilAllPlay();
      const double recoveryMs = std::chrono::duration<double, std::milli>(Clock::now() - restored).count();
      const std::uint64_t refusedAtRestore = SendBufferErrors();
      Phase back(kSettledBlocks);
      Run(session, back);
      Print("link back", back);
      const LoggedDrops logged = ReadLoggedDrops(logPath);

      const double worst = slow.one.Summarise().max;
      std::printf(
          "\nsaturated: worst processReplacing %.1f us (%s %.0f us), %llu of %zu calls waited; datagrams the "
          "kernel refused to queue: %llu; the client's debug log: %llu \"send dropped\" lines, the last "
          "counting %llu; dropout light %s\n",
          worst, worst < kMostMicros ? "under" : "NOT under", kMostMicros, static_cast<unsigned long long>(slow.waited),
          slow.one.Count(), static_cast<unsigned long long>(refused), static_cast<unsigned long long>(logged.lines),
          static_cast<unsigned long long>(logged.lastCount), light ? "on" : "off");
      if (toPlay < 0) {
        std::printf("link back: the stream did NOT recover within %d blocks\n", kMostBlocksToPlay);
        result = 1;
      } else {
        std::printf(
            "link back: every instance played again after %d blocks (%.1f ms); then %d blocks with %llu "
            "silent instance blocks and %llu refused sends\n",
            toPlay, recoveryMs, kSettledBlocks, static_cast<unsigned long long>(back.silent),
            static_cast<unsigned long long>(SendBufferErrors() - refusedAtRestore));
      }
    }
  }
  std::remove(logPath);
  return result;
}
