#pragma once
// A host whose process graph runs as those of Linux hosts do (Ardour's among them):
// each cycle runs every instance on one of several audio threads, in any order
// (AudioThreads); cycle k starts when the frames of the cycles before it have played in
// real time since the first call began (a device's clock starts with its first cycle, so
// a first call a busy machine woke late owes nothing), a late one at once; the graph never
// waits for what the
// plug-ins stream to, except when the caller's awaitUnit says that it lags too far for its
// answers to come in time (a busy machine), after which the schedule starts again from
// there. A host may stall (the cycles it missed then follow back to back, their
// deadlines not moved, as after an xrun) and may run its cycles in bursts: a burst's
// cycles back to back from when its first is due, then a sleep until the next burst's.
// A cycle of an instance is one call or several, as the plan's CallPattern cuts it, and
// is cut again where a loop range wraps: the call up to the loop's end, then the rest
// from the loop's start. The transport moves on for every instance each cycle, also
// for one the graph skips for a stretch of cycles: a skipped instance gets neither
// processEvents nor processReplacing and is not suspended. Between cycles the host's GUI
// thread (the caller's) idles the plug-ins if asked. run() is called on one thread; the
// calls run on the audio threads, each instance on one of them at a time.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "AudioThreads.h"
#include "CallPattern.h"
#include "VstHost.h"

namespace vsthost {

class ParallelGraph {
 public:
  // A note on and its note off queued before every call of every instance, so that the
  // host calls effProcessEvents first; the note is `note` plus the instance's index, at
  // these frames of the call (its last frame, in a call shorter than that).
  struct EveryCallNote {
    unsigned char note = 60;
    VstInt32 onFrame = 0;
    VstInt32 offFrame = 0;
  };
  // The instance left out of cycles from..to-1.
  struct Skip {
    std::size_t instance = 0;
    std::uint64_t from = 0, to = 0;
    // Back from the skip, it is answered times a rounding step above the others'.
    bool returnsRoundingStepOff = false;
  };
  // The playhead of every instance moves `frames` on before cycle `cycle` (a nudge while rolling).
  struct Nudge {
    std::uint64_t cycle = 0;
    double frames = 0.0;
  };
  // The instance is suspended (effMainsChanged 0) before cycle `suspendAt`, resumed before
  // cycle `resumeAt` and called again from cycle `firstCallAt`, all from the GUI thread
  // between cycles: equal cycles make a plug-in disabled and enabled again in one gap; an
  // instance added to a session is suspended from cycle 0 on and resumed a few cycles
  // before its first call. The transport moves on for it meanwhile.
  struct Pause {
    std::size_t instance = 0;
    std::uint64_t suspendAt = 0, resumeAt = 0, firstCallAt = 0;
  };
  // The loop range the transport plays, in samples, from the first cycle to cycle
  // `leftAt` (0: to the end), after which the transport plays on.
  struct Loop {
    double start = 0.0, end = 0.0;
    std::uint64_t leftAt = 0;
  };
  // Cycle `cycle` starts `length` after it was due; the cycles due meanwhile follow it at once.
  struct Stall {
    std::uint64_t cycle = 0;
    std::chrono::milliseconds length{0};
  };
  enum class UnitWait { NotNeeded, Waited, GaveUp };
  struct Plan {
    std::size_t threads = 1;
    std::uint64_t cycles = 0;
    // The frames processed each cycle (which may differ from the block size told) and
    // the calls they come in.
    CallPattern calls;
    std::optional<Loop> loop;
    std::optional<EveryCallNote> notes;
    std::optional<Skip> skip;
    std::optional<Nudge> nudge;
    std::optional<Pause> pause;
    // Frames of audio between two idle calls (effIdle) to every plug-in; 0: none.
    std::uint64_t idleEvery = 0;
    // Stalls, each at its own cycle.
    std::vector<Stall> stalls;
    // The device's clock began this long before the first call (a busy machine woke the
    // host's first cycle late, with the device already running): the cycles due meanwhile
    // follow the first at once.
    std::chrono::milliseconds firstCallLate{0};
    // Cycles run in bursts of this many, back to back from when a burst's first is due (0, 1: none).
    std::uint64_t burst = 1;
    // Before cycle `cycle`; a unit that gave up stops the run.
    std::function<UnitWait(std::uint64_t cycle)> awaitUnit;
    // On the GUI thread when cycle `cycle` starts, right before its first call.
    std::function<void(std::uint64_t cycle)> atCycle;
  };
  struct Report {
    std::uint64_t cycles = 0;  // run
    std::uint64_t frames = 0;  // of the cycles run
    std::uint64_t unitWaits = 0;
    std::uint64_t lateCycles = 0;  // started a whole cycle or more after their time (a stalled one too)
    // The first cycle after the first that the host slept most of a cycle (nine tenths of
    // its audio) for: there its start's catch-up (a first call woke late) or first burst
    // had ended, as a plug-in can tell. None where it never slept so.
    std::optional<std::uint64_t> firstSleptFor;
    bool gaveUp = false;
  };
  struct NoteFrames {
    VstInt32 on = 0, off = 0;
  };
  // One processReplacing call of an instance.
  struct Call {
    std::size_t instance = 0;
    std::uint64_t cycle = 0;
    std::uint64_t timeline = 0;  // frames the host ran before it: its place in the stream
    VstInt32 frames = 0;
    std::optional<NoteFrames> note{};  // the pair queued before it
    // When its cycle was due by the schedule (a stalled cycle starts later).
    std::chrono::steady_clock::time_point due{};
  };
  // process(call) makes the call with hosts[call.instance] (VstHost::processBlock).
  using Process = std::function<void(const Call& call)>;

  // The hosts' plug-ins are loaded and resumed; all run at the first host's sample rate.
  ParallelGraph(std::vector<VstHost*> hosts, Plan plan);

  Report run(const Process& process);

 private:
  bool skipped(std::size_t instance, std::uint64_t cycle) const;
  // Before cycle `cycle`, on the GUI thread: the pause's suspend and resume, the nudge.
  void changeHosts(std::uint64_t cycle);
  void runCycleOf(const Process& process, std::size_t instance, std::uint64_t cycle);
  void makeCall(const Process& process, Call call);
  std::chrono::steady_clock::duration durationOf(std::uint64_t frames) const;

  std::vector<VstHost*> hosts_;
  Plan plan_;
  double rate_ = 44100.0;
  AudioThreads threads_;
  // The cycle under way: set before it starts, read by its calls.
  std::uint64_t cycleStart_ = 0;
  VstInt32 cycleFrames_ = 0;
  std::chrono::steady_clock::time_point cycleDue_{};
  // When the first call began, in steady-clock ticks; 0 until then. Set on an audio thread.
  std::atomic<std::chrono::steady_clock::rep> firstCallBegan_{0};
  std::vector<std::size_t> order_;
};

}  // namespace vsthost
