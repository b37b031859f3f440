#pragma once
// The flat colour of each placeholder picture made at build time in place of the
// program's artwork, so that tests can find every picture in the window by its pixels.
#include <cstdint>

struct PlaceholderColour {
  std::uint8_t red, green, blue;
};

// Never white, never black, and different for the program's ids 4001..4011, 110 and 120.
constexpr PlaceholderColour PlaceholderArtColour(unsigned id) {
  return {static_cast<std::uint8_t>(40 + (id * 53) % 170), static_cast<std::uint8_t>(40 + (id * 97) % 170),
          static_cast<std::uint8_t>(40 + (id * 29) % 170)};
}
