#pragma once
// The unit and channel an instance asked each of its last blocks of. An instance that
// moves to another destination still has blocks under way at the old one: their
// replies come from there, and are its own, while the new destination's replies to
// those blocks answer other instances' requests. Under the stream mutex.
#include <array>
#include <cstdint>

class AskedRoutes {
 public:
  static constexpr std::uint32_t kSlots = 17;

  // `block` was asked of `unit`'s `channel`.
  void Note(std::uint32_t block, std::uint32_t unit, int channel);
  // Whether `block` was asked of another unit or channel than this one; false where
  // it is not known where it was asked.
  bool AskedElsewhere(std::uint32_t block, std::uint32_t unit, int channel) const;
  // Whether `block` was asked of exactly this unit and channel.
  bool AskedOf(std::uint32_t block, std::uint32_t unit, int channel) const;

 private:
  struct Ask {
    std::uint32_t block = 0;
    std::uint32_t unit = 0;  // 0: never asked
    int channel = 0;
  };
  const Ask* Find(std::uint32_t block) const;

  std::array<Ask, kSlots> asks_{};
};
