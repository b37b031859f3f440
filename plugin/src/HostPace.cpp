/*
 * Keeps one estimate for the whole module of whether the host renders faster than it plays, and
 * until when a wait may last. cycleBegins feeds it under busy_ and publishes two atomics, which
 * offline and waitUntil read without taking the flag.
 */
#include "HostPace.h"

#include <cmath>
#include <limits>

#include "QuorvinClient.h"
#include "QuorvinExport.h"

namespace {

HostPace modulePace;

}  // namespace

HostPace& HostPace::Module() { return modulePace; }

QUORVIN_AUDIO_PATH void HostPace::cycleBegins(std::uint32_t block, double (*clock)(), double audio, double position,
                                              double rate) {
  // Another thread telling the pace meanwhile tells it this cycle or the next: never wait.
  if (busy_.test_and_set(std::memory_order_acquire)) return;
  // Taken only while holding busy_, so pace_ and seen_ have one user at a time.
  if (restart_.exchange(false, std::memory_order_acquire)) {
    pace_ = RenderPace{};
    seen_ = false;
  }
  // Instances called for the same block number count as one cycle: the first to get here tells it.
  if (!seen_ || block != lastBlock_) {
    seen_ = true;
    lastBlock_ = block;
    const double now = clock();
    pace_.observe(now, audio, std::isfinite(position) ? position : RenderPace::kUnknown, rate,
                  QuorvinClient::WaitedSeconds(now));
    until_.store(pace_.waitUntil(), std::memory_order_relaxed);
    rendering_.store(pace_.rendering(), std::memory_order_relaxed);
  }
  busy_.clear(std::memory_order_release);
}

QUORVIN_AUDIO_PATH bool HostPace::offline(VstInt32 processLevel) const {
  return processLevel == kVstProcessLevelOffline || rendering_.load(std::memory_order_relaxed);
}

QUORVIN_AUDIO_PATH double HostPace::waitUntil(VstInt32 processLevel) const {
  if (processLevel == kVstProcessLevelOffline) return std::numeric_limits<double>::infinity();
  return rendering_.load(std::memory_order_relaxed) ? until_.load(std::memory_order_relaxed) : 0.0;
}

void HostPace::instanceOpened() { instances_.fetch_add(1, std::memory_order_relaxed); }

void HostPace::instanceClosed() {
  // fetch_sub returns the count before, so 1 means the last instance closed. The reset itself
  // waits for the next cycle.
  if (instances_.fetch_sub(1, std::memory_order_relaxed) == 1) restart_.store(true, std::memory_order_release);
}
