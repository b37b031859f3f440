#pragma once
// The latest block each unit answered, whether its reply was filed or came too late to
// play: that a unit still answers, which a render that went on without waiting for it
// outruns (its replies all arrive after their blocks played). A few units at a time, the
// one first noted making room for another. No allocation: used on the audio threads, under
// the stream mutex.
#include <array>
#include <cstddef>
#include <cstdint>

class HeardUnits {
 public:
  void Note(std::uint32_t unit, std::uint32_t block);
  // Whether `unit` answered a block after `block` (modulo 2^32).
  bool AnsweredAfter(std::uint32_t unit, std::uint32_t block) const;

 private:
  static constexpr std::size_t kUnits = 32;
  struct Heard {
    std::uint32_t unit = 0;
    std::uint32_t block = 0;
  };
  std::array<Heard, kUnits> heard_{};
  std::size_t next_ = 0;  // the entry a unit not yet heard takes
};
