#include "PublishedProgramNames.h"

#include <cstring>

void PublishedProgramNames::publish(int index, const char* name) {
  if (index < 0 || index >= kNumPrograms) return;
  char text[kProgramNameBytes] = {};
  if (name) std::memcpy(text, name, strnlen(name, kProgramNameBytes - 1));
  Entry& entry = entries_[static_cast<std::size_t>(index)];
  const std::uint32_t version = entry.version.load(std::memory_order_relaxed);
  entry.version.store(version + 1, std::memory_order_relaxed);
  // Release stores keep the odd version ahead of every word a reader may see.
  for (std::size_t i = 0; i < kWords; ++i) {
    std::uint64_t word;
    std::memcpy(&word, text + i * sizeof word, sizeof word);
    entry.words[i].store(word, std::memory_order_release);
  }
  entry.version.store(version + 2, std::memory_order_release);
}

void PublishedProgramNames::read(int index, char (&name)[kProgramNameBytes]) const {
  name[0] = 0;
  if (index < 0 || index >= kNumPrograms) return;
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  for (;;) {
    const std::uint32_t before = entry.version.load(std::memory_order_acquire);
    if (before & 1u) continue;
    std::uint64_t words[kWords];
    for (std::size_t i = 0; i < kWords; ++i) words[i] = entry.words[i].load(std::memory_order_acquire);
    if (entry.version.load(std::memory_order_relaxed) != before) continue;
    std::memcpy(name, words, kProgramNameBytes);
    name[kProgramNameBytes - 1] = 0;
    return;
  }
}
