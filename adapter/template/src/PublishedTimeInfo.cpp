#include "PublishedTimeInfo.h"

#include <cstring>
#include <thread>

void PublishedTimeInfo::Publish(const VstTimeInfo& info) {
  std::uint64_t words[kWords] = {};
  std::memcpy(words, &info, sizeof info);
  const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  // Each word released: a reader that sees one also sees the publication begun.
  for (std::size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
  sequence_.store(sequence + 2, std::memory_order_release);
}

VstTimeInfo PublishedTimeInfo::Read() const {
  std::uint64_t words[kWords] = {};
  for (;;) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      for (std::size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) break;
    }
    // The writer is in the middle of a publication, which takes a few stores.
    std::this_thread::yield();
  }
  VstTimeInfo info;
  std::memcpy(&info, words, sizeof info);
  return info;
}
