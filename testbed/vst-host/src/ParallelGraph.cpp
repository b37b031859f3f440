/*
 * Drives several plug-in instances through cycles of audio on a pool of threads, paced against
 * real time. For each cycle, run does the idle calls, the wait for the unit, the changes to hosts
 * and the choice of size and order on its own thread, sleeps until the cycle is due, then lets the
 * pool loose. The pool's threads reach the given process through runCycleOf and makeCall. The
 * cycle's fields are written only between cycles, and runCycle returns only when all instances are
 * done, so the threads read them without a lock.
 */
#include "ParallelGraph.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace vsthost {

ParallelGraph::ParallelGraph(std::vector<VstHost*> hosts, Plan plan)
    : hosts_(std::move(hosts)), plan_(std::move(plan)), threads_(plan_.threads) {
  // The first host's rate paces the schedule for all of them.
  if (!hosts_.empty() && hosts_.front()->settings().sampleRate > 0.0f) rate_ = hosts_.front()->settings().sampleRate;
  if (plan_.loop) {
    for (VstHost* host : hosts_) host->time().setLoop(plan_.loop->start, plan_.loop->end, rate_);
  }
}

bool ParallelGraph::skipped(std::size_t instance, std::uint64_t cycle) const {
  // Both ranges leave out their end: the instance is called again in cycle firstCallAt, or in
  // cycle to.
  if (plan_.pause && plan_.pause->instance == instance && cycle >= plan_.pause->suspendAt &&
      cycle < plan_.pause->firstCallAt)
    return true;
  return plan_.skip && plan_.skip->instance == instance && cycle >= plan_.skip->from && cycle < plan_.skip->to;
}

void ParallelGraph::changeHosts(std::uint64_t cycle) {
  if (plan_.pause && plan_.pause->instance < hosts_.size()) {
    VstHost& host = *hosts_[plan_.pause->instance];
    // Done between cycles, when no pool thread is inside a call. An instance resumed before
    // firstCallAt still gets no calls until then.
    if (cycle == plan_.pause->suspendAt) host.suspend();
    if (cycle == plan_.pause->resumeAt) host.resume();
  }
  if (plan_.nudge && cycle == plan_.nudge->cycle) {
    for (VstHost* host : hosts_) host->time().jump(plan_.nudge->frames);
  }
}

std::chrono::steady_clock::duration ParallelGraph::durationOf(std::uint64_t frames) const {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / rate_));
}

void ParallelGraph::runCycleOf(const Process& process, std::size_t instance, std::uint64_t cycle) {
  VstHost& host = *hosts_[instance];
  if (skipped(instance, cycle)) {
    // The transport does not wait for an instance the graph leaves out.
    host.time().advance(cycleFrames_, host.settings().sampleRate);
    return;
  }
  if (plan_.skip && plan_.skip->returnsRoundingStepOff && plan_.skip->instance == instance && cycle == plan_.skip->to) {
    host.time().setRoundingSteps(1);
  }
  std::uint64_t at = cycleStart_;
  for (VstInt32 part : plan_.calls.calls(instance, cycle)) {
    while (part > 0) {
      // A loop's wrap ends the call; the rest starts from the loop's start.
      const std::int32_t toWrap = plan_.loop ? host.time().framesToLoopEnd() : 0;
      // With 100 frames to the wrap, a part of 256 becomes calls of 100 and 156. This relies on
      // the host's time having moved on during makeCall.
      const VstInt32 frames = toWrap > 0 && toWrap < part ? toWrap : part;
      Call call;
      call.instance = instance;
      call.cycle = cycle;
      call.timeline = at;
      call.frames = frames;
      call.due = cycleDue_;
      makeCall(process, call);
      at += static_cast<std::uint64_t>(frames);
      part -= frames;
    }
  }
}

void ParallelGraph::makeCall(const Process& process, Call call) {
  if (call.cycle == 0) {
    // The schedule counts from here: the first cycle is due when its first call begins.
    std::chrono::steady_clock::rep began = 0;
    // Threads may race here, and only one exchange finds 0. A failed exchange leaves the winner's
    // time in began; the successful one leaves 0 there, so the value is loaded.
    if (firstCallBegan_.compare_exchange_strong(began, std::chrono::steady_clock::now().time_since_epoch().count()))
      began = firstCallBegan_.load();
    call.due = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(began)) - plan_.firstCallLate;
  }
  if (plan_.notes) {
    VstHost& host = *hosts_[call.instance];
    // Each instance plays its own key: a note of 60 gives 60, 61, 62.
    const auto note = static_cast<unsigned char>(plan_.notes->note + call.instance);
    // Kept inside the call: an offFrame of 200 in a call of 128 frames becomes 127.
    call.note =
        NoteFrames{std::min(plan_.notes->onFrame, call.frames - 1), std::min(plan_.notes->offFrame, call.frames - 1)};
    host.queueMidi(0x90, note, 100, call.note->on);
    host.queueMidi(0x80, note, 0, call.note->off);
  }
  process(call);
}

ParallelGraph::Report ParallelGraph::run(const Process& process) {
  using Clock = std::chrono::steady_clock;
  Report report;
  if (hosts_.empty()) return report;
  // Reset so that a second run takes its start from its own first call.
  firstCallBegan_ = 0;
  // Where the schedule counts from, and when that was due.
  std::uint64_t anchorFrames = 0;
  Clock::time_point anchor = Clock::now();
  std::uint64_t timeline = 0, idledAt = 0;
  // Where the burst under way starts: all its cycles are due then.
  std::uint64_t burstFrames = 0;
  const std::uint64_t burst = std::max<std::uint64_t>(plan_.burst, 1);
  std::uint64_t cycle = 0;
  // The pool hands out places in order_, not instance numbers. cycle is captured by reference, so
  // one job serves the whole run.
  const std::function<void(std::size_t)> job = [&](std::size_t index) { runCycleOf(process, order_[index], cycle); };
  for (; cycle < plan_.cycles; ++cycle) {
    if (plan_.idleEvery > 0 && timeline - idledAt >= plan_.idleEvery) {
      for (VstHost* host : hosts_) host->dispatch(effIdle);
      idledAt = timeline;
    }
    const UnitWait wait = plan_.awaitUnit ? plan_.awaitUnit(cycle) : UnitWait::NotNeeded;
    if (wait == UnitWait::GaveUp) {
      // Leaving before the loop's increment keeps the cycle that never ran out of the report.
      report.gaveUp = true;
      break;
    }
    if (wait == UnitWait::Waited) {
      // As after an overrun: the audio clock goes on from now, without a burst of catching up.
      ++report.unitWaits;
      anchorFrames = timeline;
      anchor = Clock::now();
    }
    changeHosts(cycle);
    if (plan_.loop && plan_.loop->leftAt == cycle && cycle > 0) {
      for (VstHost* host : hosts_) host->time().clearLoop();
    }
    cycleStart_ = timeline;
    cycleFrames_ = plan_.calls.cycleFrames(cycle);
    order_ = plan_.calls.order(hosts_.size(), cycle);
    // With a burst of 4 and cycles of 256 frames, cycles 4 to 7 are all due at frame 1024.
    if (cycle % burst == 0) burstFrames = timeline;
    // A new anchor can fall inside a burst that began before it; the max then gives a distance of
    // 0 where the unsigned subtraction would wrap.
    const Clock::time_point due = anchor + durationOf(std::max(burstFrames, anchorFrames) - anchorFrames);
    const auto stall = std::find_if(plan_.stalls.begin(), plan_.stalls.end(),
                                    [cycle](const Stall& planned) { return planned.cycle == cycle; });
    const bool stalls = stall != plan_.stalls.end();
    // Only this start is put off. due and the anchor stay, so the cycles after a stall run without
    // sleeping until they have caught up.
    const Clock::time_point start = stalls ? due + stall->length : due;
    const Clock::time_point now = Clock::now();
    if (now < start) {
      // A sleep shorter than most of a cycle is no sleep to a plug-in: a call may take that.
      if (cycle > 0 && !report.firstSleptFor && (start - now) * 10 >= durationOf(cycleFrames_) * 9)
        report.firstSleptFor = cycle;
      std::this_thread::sleep_until(start);
    }
    // Late against its own place in real time, not its burst's.
    const Clock::time_point own = anchor + durationOf(timeline - anchorFrames);
    if (stalls || (now >= start && now - own >= durationOf(static_cast<std::uint64_t>(cycleFrames_))))
      ++report.lateCycles;
    cycleDue_ = due;
    if (plan_.atCycle) plan_.atCycle(cycle);
    threads_.runCycle(hosts_.size(), job);
    // The real start is known only after the first cycle has run; from then on the schedule counts
    // from it, less the planned lateness.
    if (const auto began = firstCallBegan_.load(); cycle == 0 && began != 0)
      anchor = Clock::time_point(Clock::duration(began)) - plan_.firstCallLate;
    timeline += static_cast<std::uint64_t>(cycleFrames_);
  }
  report.cycles = cycle;
  report.frames = timeline;
  return report;
}

}  // namespace vsthost
