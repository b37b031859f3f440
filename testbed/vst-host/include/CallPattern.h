#pragma once
// How a host cuts its process cycles into processReplacing calls: the frames of each cycle
// (one size, or a size that varies from cycle to cycle, the same for every instance of the
// cycle) and the calls a cycle of an instance is split into (Ardour splits the cycle of a
// plug-in without MIDI input at each automation event). Where a loop wraps, the transport
// splits every instance's call again (ParallelGraph, HostTime::setLoop).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "vst/vst24.h"

namespace vsthost {

class CallPattern {
 public:
  // Every cycle `frames`, in one call.
  explicit CallPattern(VstInt32 frames = 256) : frames_(frames) {}

  // Each cycle a size from `smallest` to the frames given, drawn from `seed` and the cycle.
  CallPattern& varying(VstInt32 smallest, std::uint32_t seed = 1);
  // The cycles of `instance` (of every instance when none is given) cut where these frames
  // of the cycle end: {100} makes a cycle of 256 the calls 100 + 156.
  CallPattern& split(std::vector<VstInt32> cuts, std::optional<std::size_t> instance = std::nullopt);
  // Each cycle starts its instances in an order of its own (else by index), so that on one
  // thread too an instance may run last in one cycle and first in the next.
  CallPattern& shuffled(std::uint32_t seed = 1);
  // Cycle `cycle` alone processes `frames` (one call for every instance), as a host whose
  // period hiccups once.
  CallPattern& once(std::uint64_t cycle, VstInt32 frames);

  // The largest cycle.
  VstInt32 largest() const { return odd_ && odd_->second > frames_ ? odd_->second : frames_; }
  VstInt32 cycleFrames(std::uint64_t cycle) const;
  // The calls of `instance` in `cycle`, in order; they add up to cycleFrames(cycle).
  std::vector<VstInt32> calls(std::size_t instance, std::uint64_t cycle) const;
  // The order in which `cycle` starts its `instances`.
  std::vector<std::size_t> order(std::size_t instances, std::uint64_t cycle) const;

 private:
  VstInt32 frames_;
  VstInt32 smallest_ = 0;  // 0: every cycle frames_
  std::uint32_t seed_ = 1;
  std::vector<VstInt32> cuts_;
  std::optional<std::size_t> splitInstance_;
  std::optional<std::uint32_t> orderSeed_;
  std::optional<std::pair<std::uint64_t, VstInt32>> odd_;
};

}  // namespace vsthost
