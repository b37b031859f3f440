#pragma once
// A host whose process graph runs as those of Linux hosts do (Ardour's among them):
// each cycle runs the block of every instance on one of several audio threads, in any
// order (AudioThreads); cycle k starts at start + k block durations of real time, a late
// one at once; the graph never waits for what the plug-ins stream to, except when the
// caller's awaitUnit says that it lags too far for its answers to come in time (a busy
// machine), after which the schedule starts again from there. The transport moves on for
// every instance each cycle, also for one the graph skips for a stretch of cycles: a
// skipped instance gets neither processEvents nor processReplacing and is not suspended.
// run() is called on one thread; the blocks run on the audio threads, each instance on
// one of them at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "AudioThreads.h"
#include "VstHost.h"

namespace vsthost {

class ParallelGraph {
 public:
  // A note on and its note off queued before every block of every instance, so that the
  // host calls effProcessEvents first; the note is `note` plus the instance's index.
  struct EveryBlockNote {
    unsigned char note = 60;
    VstInt32 onFrame = 0;
    VstInt32 offFrame = 0;
  };
  // The instance left out of cycles from..to-1.
  struct Skip {
    std::size_t instance = 0;
    std::uint64_t from = 0, to = 0;
  };
  enum class UnitWait { NotNeeded, Waited, GaveUp };
  struct Plan {
    std::size_t threads = 1;
    std::uint64_t cycles = 0;
    VstInt32 frames = 256;  // processed per block; may differ from the block size told
    std::optional<EveryBlockNote> notes;
    std::optional<Skip> skip;
    // Before cycle `cycle`; a unit that gave up stops the run.
    std::function<UnitWait(std::uint64_t cycle)> awaitUnit;
  };
  struct Report {
    std::uint64_t cycles = 0;  // run
    std::uint64_t unitWaits = 0;
    std::uint64_t lateCycles = 0;  // started a whole block or more after their time
    bool gaveUp = false;
  };
  // block(instance, cycle) processes one block of hosts[instance] (VstHost::processBlock).
  using Block = std::function<void(std::size_t instance, std::uint64_t cycle)>;

  // The hosts' plug-ins are loaded and resumed; all run at the first host's sample rate.
  ParallelGraph(std::vector<VstHost*> hosts, Plan plan);

  Report run(const Block& block);

 private:
  bool skipped(std::size_t instance, std::uint64_t cycle) const;
  void runBlock(const Block& block, std::size_t instance, std::uint64_t cycle);

  std::vector<VstHost*> hosts_;
  Plan plan_;
  AudioThreads threads_;
};

}  // namespace vsthost
