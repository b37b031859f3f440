#include "BenchUnits.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "sim/SimUnit.h"
#include "sim/UnitAddress.h"

namespace bench {

namespace {

// The cores this process may use, the audio thread's first.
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

// Busy-polling unit `index` gets a core of its own while there are enough, never the
// audio thread's.
int BusyCore(std::size_t index) {
  const std::vector<int>& cores = Cores();
  if (cores.size() < 2) return -1;
  return cores[1 + index % (cores.size() - 1)];
}

simunit::SimUnit* Unit(UnitMode mode, const std::string& program, std::size_t index) {
  static std::map<UnitMode, std::vector<std::unique_ptr<simunit::SimUnit>>> byMode;
  std::vector<std::unique_ptr<simunit::SimUnit>>& units = byMode[mode];
  while (units.size() <= index) {
    simunit::UnitConfig config;
    config.address = simunit::PickUnitAddress(program + "-" + ModeName(mode) + "#" + std::to_string(units.size()));
    config.streaming.recordLimit = 0;
    config.streaming.busyPoll = mode == UnitMode::BusyPolling;
    config.streaming.busyPollCore = config.streaming.busyPoll ? BusyCore(units.size()) : -1;
    auto unit = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    // A sleeping unit's thread goes wherever the system wakes it, as in the tests.
    if (config.address.empty() || !unit->Start(&why)) {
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

AudioCoreScope::AudioCoreScope() {
  if (Cores().size() >= 2) KeepTo({Cores().front()});
}

AudioCoreScope::~AudioCoreScope() {
  if (Cores().size() >= 2) KeepTo(Cores());
}

std::vector<simunit::SimUnit*> UnitsFor(benchmark::State& state, UnitMode mode, const std::string& program,
                                        int instances) {
  const std::size_t unitCount = static_cast<std::size_t>((instances + kChannelsPerUnit - 1) / kChannelsPerUnit);
  std::vector<simunit::SimUnit*> units;
  for (std::size_t i = 0; i < unitCount; ++i) {
    units.push_back(Unit(mode, program, i));
    if (!units.back()) {
      state.SkipWithError("no simulated unit");
      return {};
    }
  }
  return units;
}

}  // namespace bench
