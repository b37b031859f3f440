// The simulated units the streaming and plug-in benchmarks stream to, in the two ways
// a unit can wait for datagrams, and the cores they and the audio thread keep to.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace simunit {
class SimUnit;
}

namespace bench {

// Instances take channels 0-15 of a unit, so 64 instances use four units.
inline constexpr int kChannelsPerUnit = 16;

enum class UnitMode {
  // The simulated unit as it is: asleep until a datagram comes, so each datagram the
  // audio thread sends also pays for waking it, as no unit on the network would cost.
  Sleeping,
  // A unit that never sleeps: it busy-polls on a core of its own.
  BusyPolling,
};
inline constexpr UnitMode kUnitModes[] = {UnitMode::Sleeping, UnitMode::BusyPolling};

const char* ModeName(UnitMode mode);
const char* ModeDescription(UnitMode mode);

// While it lives, the calling thread, the host's audio thread, keeps to one core, and
// the busy-polling units keep to the others. Threads started meanwhile would inherit
// the one core, so it lives only around the blocks.
class AudioCoreScope {
 public:
  AudioCoreScope();
  ~AudioCoreScope();
  AudioCoreScope(const AudioCoreScope&) = delete;
  AudioCoreScope& operator=(const AudioCoreScope&) = delete;
};

// The units for `instances` instances in `mode`, started on first use and shared by
// every benchmark of the run; empty, with `state` skipped, when one cannot start.
std::vector<simunit::SimUnit*> UnitsFor(benchmark::State& state, UnitMode mode, const std::string& program,
                                        int instances);

}  // namespace bench
