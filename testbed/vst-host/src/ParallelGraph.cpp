#include "ParallelGraph.h"

#include <chrono>
#include <thread>
#include <utility>

namespace vsthost {

ParallelGraph::ParallelGraph(std::vector<VstHost*> hosts, Plan plan)
    : hosts_(std::move(hosts)), plan_(std::move(plan)), threads_(plan_.threads) {}

bool ParallelGraph::skipped(std::size_t instance, std::uint64_t cycle) const {
  return plan_.skip && plan_.skip->instance == instance && cycle >= plan_.skip->from && cycle < plan_.skip->to;
}

void ParallelGraph::runBlock(const Block& block, std::size_t instance, std::uint64_t cycle) {
  VstHost& host = *hosts_[instance];
  if (skipped(instance, cycle)) {
    // The transport does not wait for an instance the graph leaves out.
    host.time().advance(plan_.frames, host.settings().sampleRate);
    return;
  }
  if (plan_.notes) {
    const auto note = static_cast<unsigned char>(plan_.notes->note + instance);
    host.queueMidi(0x90, note, 100, plan_.notes->onFrame);
    host.queueMidi(0x80, note, 0, plan_.notes->offFrame);
  }
  block(instance, cycle);
}

ParallelGraph::Report ParallelGraph::run(const Block& block) {
  using Clock = std::chrono::steady_clock;
  Report report;
  if (hosts_.empty()) return report;
  const double rate = hosts_.front()->settings().sampleRate;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(plan_.frames) / (rate > 0.0 ? rate : 44100.0)));
  // The cycle the schedule counts from, and when it was due.
  std::uint64_t anchorCycle = 0;
  Clock::time_point anchor = Clock::now();
  std::uint64_t cycle = 0;
  const std::function<void(std::size_t)> job = [&](std::size_t instance) { runBlock(block, instance, cycle); };
  for (; cycle < plan_.cycles; ++cycle) {
    const UnitWait wait = plan_.awaitUnit ? plan_.awaitUnit(cycle) : UnitWait::NotNeeded;
    if (wait == UnitWait::GaveUp) {
      report.gaveUp = true;
      break;
    }
    if (wait == UnitWait::Waited) {
      // As after an overrun: the audio clock goes on from now, without a burst of catching up.
      ++report.unitWaits;
      anchorCycle = cycle;
      anchor = Clock::now();
    }
    const Clock::time_point due = anchor + period * static_cast<Clock::rep>(cycle - anchorCycle);
    const Clock::time_point now = Clock::now();
    if (now < due) {
      std::this_thread::sleep_until(due);
    } else if (now - due >= period) {
      ++report.lateCycles;
    }
    threads_.runCycle(hosts_.size(), job);
  }
  report.cycles = cycle;
  return report;
}

}  // namespace vsthost
