#pragma once
// A short text, and a flag that goes with it, published by one writer at a time for
// readers on any thread that never wait for the writer's lock: a reader gets one
// publication whole, text and flag together, never half of one and half of the next.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <std::size_t Bytes>
class PublishedText {
 public:
  // Writers are serialised by the caller. The text is cut to Bytes - 1; null is empty.
  void publish(const char* text, bool flag = false) {
    char bytes[Bytes] = {};
    if (text) std::memcpy(bytes, text, strnlen(text, Bytes - 1));
    const std::uint32_t version = version_.load(std::memory_order_relaxed);
    version_.store(version + 1, std::memory_order_relaxed);
    // Release stores keep the odd version ahead of every word a reader may see.
    for (std::size_t i = 0; i < kWords; ++i) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i * sizeof word, sizeof word);
      words_[i].store(word, std::memory_order_release);
    }
    flag_.store(flag, std::memory_order_release);
    version_.store(version + 2, std::memory_order_release);
  }

  // The text as last published, terminated; answers the flag published with it.
  bool read(char (&text)[Bytes]) const {
    for (;;) {
      const std::uint32_t before = version_.load(std::memory_order_acquire);
      if (before & 1u) continue;
      std::uint64_t words[kWords];
      for (std::size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_acquire);
      const bool flag = flag_.load(std::memory_order_acquire);
      if (version_.load(std::memory_order_relaxed) != before) continue;
      std::memcpy(text, words, Bytes);
      text[Bytes - 1] = 0;
      return flag;
    }
  }

 private:
  static constexpr std::size_t kWords = Bytes / sizeof(std::uint64_t);
  static_assert(kWords * sizeof(std::uint64_t) == Bytes);

  // Odd while a write is in progress.
  std::atomic<std::uint32_t> version_{0};
  std::array<std::atomic<std::uint64_t>, kWords> words_{};
  std::atomic<bool> flag_{false};
};
