#pragma once
// The host object's time info as threads other than the block's read it. The writer publishes
// a copy after each change and never waits; a reader copies it whole, trying again while a
// publication is under way, so it never sees part of one block's time and part of another's.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vst/vst24.h"

class PublishedTimeInfo {
 public:
  // One writer at a time: the host object's processing gate orders them.
  void Publish(const VstTimeInfo& info);
  // Any thread but the writer's.
  VstTimeInfo Read() const;

 private:
  static constexpr std::size_t kWords = (sizeof(VstTimeInfo) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);

  // Odd while a publication is under way.
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint64_t> words_[kWords] = {};
};
