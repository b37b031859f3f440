#include "BenchUnits.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "sim/AnswerBoard.h"
#include "sim/UnitAddress.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartWait = std::chrono::seconds(10);
// A host's audio threads run at a real-time priority where they may; then the machine's
// other work does not preempt a block.
constexpr int kAudioPriority = 70;
// How often an audio thread looks at the units' answers while it waits, asleep.
constexpr auto kAnswerLook = std::chrono::microseconds(20);
// Another program may take an address between the pick and the unit's bind.
constexpr int kStartAttempts = 5;

// The cores this process may use, the first audio thread's first.
std::vector<int> AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &set)) cores.push_back(core);
  return cores;
}

std::vector<int>& Cores() {
  static std::vector<int> cores = AllowedCores();
  return cores;
}

void KeepTo(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int core : cores) CPU_SET(core, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Busy-polling unit `index` gets a core from the last on, never the first audio thread's.
int BusyCore(std::size_t index) {
  const std::vector<int>& cores = Cores();
  if (cores.size() < 2) return -1;
  return cores[cores.size() - 1 - index % (cores.size() - 1)];
}

std::string UnitProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pelorin-sim-unit").string();
}

std::string BoardPath() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/bench-unit-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

std::unique_ptr<BenchUnit> StartUnit(UnitMode mode, const std::string& seed, int core, std::string* why) {
  const std::string address = simunit::PickUnitAddress(seed, why);
  if (address.empty()) return nullptr;
  const std::string boardPath = BoardPath();
  if (boardPath.empty()) {
    *why = "cannot make the answers file";
    return nullptr;
  }
  auto board = std::make_unique<simunit::AnswerBoard>(boardPath, true);
  if (!board->Valid()) {
    ::unlink(boardPath.c_str());
    *why = "cannot map the answers file";
    return nullptr;
  }
  const std::string program = UnitProgram();
  std::vector<std::string> arguments{program, "--address", address, "--answers-file", boardPath};
  if (mode == UnitMode::BusyPolling) {
    arguments.push_back("--busy-poll");
    if (core >= 0) arguments.insert(arguments.end(), {"--core", std::to_string(core)});
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls safe after a fork of a process with threads, up to the exec. The unit
    // ends with the benchmark, whatever ends it; its output is not the benchmark's.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) {
    ::unlink(boardPath.c_str());
    *why = "cannot start " + program;
    return nullptr;
  }
  const auto deadline = Clock::now() + kStartWait;
  bool listening = false;
  bool ended = false;
  while (!(listening = board->Words().listening.load(std::memory_order_acquire) != 0)) {
    ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
    if (ended || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The unit has the file mapped once it listens.
  ::unlink(boardPath.c_str());
  if (!listening) {
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    *why = program + " did not start on " + address;
    return nullptr;
  }
  return std::make_unique<BenchUnit>(pid, simunit::ParseIPv4(address).value_or(0), std::move(board));
}

std::map<UnitMode, std::vector<std::unique_ptr<BenchUnit>>>& UnitsByMode() {
  static std::map<UnitMode, std::vector<std::unique_ptr<BenchUnit>>> byMode;
  return byMode;
}

BenchUnit* Unit(UnitMode mode, const std::string& program, std::size_t index) {
  std::vector<std::unique_ptr<BenchUnit>>& units = UnitsByMode()[mode];
  while (units.size() <= index) {
    const int core = mode == UnitMode::BusyPolling ? BusyCore(units.size()) : -1;
    std::string why;
    std::unique_ptr<BenchUnit> unit;
    for (int attempt = 0; !unit && attempt < kStartAttempts; ++attempt) {
      // A sleeping unit's threads go wherever the system wakes them, as in the tests.
      unit = StartUnit(
          mode, program + "-" + ModeName(mode) + "#" + std::to_string(units.size()) + "/" + std::to_string(attempt),
          core, &why);
    }
    if (!unit) {
      std::fprintf(stderr, "%s: cannot start a unit: %s\n", program.c_str(), why.c_str());
      return nullptr;
    }
    units.push_back(std::move(unit));
  }
  return units[index].get();
}

}  // namespace

const char* ModeName(UnitMode mode) { return mode == UnitMode::Sleeping ? "sleeping_unit" : "busy_unit"; }

const char* ModeDescription(UnitMode mode) {
  return mode == UnitMode::Sleeping
             ? "against the simulated unit as it is (asleep until a datagram comes: every datagram sent also wakes it, "
               "on the audio thread's time)"
             : "against a unit that does not sleep (the simulated unit busy-polling on a core of its own, as a unit "
               "on the network costs its sender no wake-up)";
}

void KeepToAudioCore(int index) {
  sched_param param{};
  param.sched_priority = kAudioPriority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  const std::vector<int>& cores = Cores();
  if (cores.size() >= 2) KeepTo({cores[static_cast<std::size_t>(index) % cores.size()]});
}

AudioCoreScope::AudioCoreScope(int index) { KeepToAudioCore(index); }

AudioCoreScope::~AudioCoreScope() {
  const sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  if (Cores().size() >= 2) KeepTo(Cores());
}

BenchUnit::BenchUnit(pid_t pid, std::uint32_t address, std::unique_ptr<simunit::AnswerBoard> board)
    : pid_(pid), address_(address), board_(std::move(board)) {}

BenchUnit::~BenchUnit() {
  // Never 0 or -1, which would signal a whole group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::uint64_t BenchUnit::Answered() const { return board_->Words().answered.load(std::memory_order_acquire); }

bool BenchUnit::WaitAnswered(std::uint64_t total, std::chrono::milliseconds wait) const {
  const auto deadline = Clock::now() + wait;
  // Asleep, as an audio thread is between a host's blocks; a real-time thread that spun
  // would be throttled. The answers are read from memory, at no cost to the unit.
  while (Answered() < total) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kAnswerLook);
  }
  return true;
}

std::vector<BenchUnit*> UnitsFor(benchmark::State& state, UnitMode mode, const std::string& program, int instances) {
  const std::size_t unitCount = static_cast<std::size_t>((instances + kChannelsPerUnit - 1) / kChannelsPerUnit);
  std::vector<BenchUnit*> units;
  for (std::size_t i = 0; i < unitCount; ++i) {
    units.push_back(Unit(mode, program, i));
    if (!units.back()) {
      state.SkipWithError("no simulated unit");
      return {};
    }
  }
  return units;
}

std::vector<std::uint32_t> StartedUnitAddresses() {
  std::vector<std::uint32_t> addresses;
  for (const auto& [mode, units] : UnitsByMode())
    for (const auto& unit : units) addresses.push_back(unit->AddressValue());
  return addresses;
}

AnswerCount::AnswerCount(const std::vector<BenchUnit*>& units) : units_(units) {
  for (const BenchUnit* unit : units_) answered_.push_back(unit->Answered());
}

bool AnswerCount::WaitNext(std::chrono::milliseconds wait) {
  for (std::size_t u = 0; u < units_.size(); ++u)
    if (!units_[u]->WaitAnswered(++answered_[u], wait)) return false;
  return true;
}

}  // namespace bench
