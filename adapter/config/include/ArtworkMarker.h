#pragma once
// The colour of the mark in each of the configuration program's pictures (the window's
// title band, a button's border), so that tests can find every picture in the window by
// its pixels: a dark slate, different for the program's ids 4001..4011, 110 and 120.
#include <cstdint>

struct ArtworkColour {
  std::uint8_t red, green, blue;
};

constexpr ArtworkColour ArtworkMarkerColour(unsigned id) {
  return {static_cast<std::uint8_t>(52 + id % 20), static_cast<std::uint8_t>(66 + id % 13),
          static_cast<std::uint8_t>(92 + id % 7)};
}
