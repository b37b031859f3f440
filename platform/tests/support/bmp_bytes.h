#pragma once
// BMP files and packed DIBs made in memory for the resource tests.
#include <cstdint>
#include <string>

namespace bmptest {

inline void Put(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP of w x h (negative h: top-down); pixel (x, y) of the picture is (x, y, 7).
inline std::string Bmp(int w, int h, bool fileHeader = true, int bits = 24, std::uint32_t compression = 0) {
  int rows = h < 0 ? -h : h;
  std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  std::string s;
  if (fileHeader) {
    s += "BM";
    Put(s, 54 + rowBytes * rows, 4);
    Put(s, 0, 4);
    Put(s, 54, 4);
  }
  Put(s, 40, 4);
  Put(s, static_cast<std::uint32_t>(w), 4);
  Put(s, static_cast<std::uint32_t>(h), 4);
  Put(s, 1, 2);
  Put(s, static_cast<std::uint32_t>(bits), 2);
  Put(s, compression, 4);
  for (int i = 0; i < 5; ++i) Put(s, 0, 4);
  for (int r = 0; r < rows; ++r) {
    int y = h > 0 ? rows - 1 - r : r;
    for (int x = 0; x < w; ++x) {
      s += static_cast<char>(7);
      s += static_cast<char>(y);
      s += static_cast<char>(x);
    }
    s.append(rowBytes - static_cast<std::uint32_t>(w) * 3, '\0');
  }
  return s;
}

}  // namespace bmptest
