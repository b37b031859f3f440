#pragma once
// The editor's pictures as the build drew them (the BMP files both modules embed), so that
// a test tells which image of a picture a view shows by comparing the screen with the
// image itself. No picture carries a mark of its own: a wrong image fails the comparison
// because every image of a picture differs from the others (checked by the view table's
// test).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win/testing/headless.h"

namespace quorvintest {

using Pixels = win::headless::Picture;

// Picture `id` of the build ("fx" or "instrument": the background and the about box carry
// the product's name); an empty picture when the file is missing or not a 24-bit BMP.
inline Pixels ViewPicture(int id, const std::string& build = "fx") {
  const std::string dir = QUORVIN_VIEW_BITMAP_DIR;
  const std::string name = std::to_string(id) + ".bmp";
  std::ifstream file(id == 10001 || id == 10045 ? dir + "/" + build + "/" + name : dir + "/" + name, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | (at + i < b.size() ? b[at + i] : 0u);
    return v;
  };
  Pixels p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (u32(28) & 0xFFFF) != 24) return p;
  const auto width = static_cast<int>(u32(18));
  const auto height = static_cast<int>(u32(22));  // positive: rows from the bottom
  const std::size_t offset = u32(10);
  const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  if (width <= 0 || height <= 0 || offset + row * static_cast<std::size_t>(height) > b.size()) return p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = &b[offset + row * static_cast<std::size_t>(height - 1 - y)];
    for (int x = 0; x < width; ++x)
      p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          std::uint32_t{line[3 * x]} | std::uint32_t{line[3 * x + 1]} << 8 | std::uint32_t{line[3 * x + 2]} << 16;
  }
  return p;
}

// Whether `screen` shows, with its top-left at (left, top), the w x h block of `picture`
// that starts at (fromX, fromY).
inline bool ShowsBlock(const Pixels& screen, int left, int top, const Pixels& picture, int fromX, int fromY, int w,
                       int h) {
  if (picture.pixels.empty() || w <= 0 || h <= 0) return false;
  if (left < 0 || top < 0 || left + w > screen.width || top + h > screen.height) return false;
  if (fromX < 0 || fromY < 0 || fromX + w > picture.width || fromY + h > picture.height) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (screen.At(left + x, top + y) != picture.At(fromX + x, fromY + y)) return false;
  return true;
}

// Whether `screen` shows image `image` (images `imageHeight` high, stacked from the top) of
// `picture` over a w x h view at (left, top).
inline bool ShowsImage(const Pixels& screen, int left, int top, const Pixels& picture, int image, int imageHeight,
                       int w, int h) {
  return ShowsBlock(screen, left, top, picture, 0, image * imageHeight, w, h);
}

// The image of `picture` a w x h view at (left, top) shows; -1 when it shows none of them.
inline int ImageShown(const Pixels& screen, int left, int top, const Pixels& picture, int imageHeight, int w, int h) {
  if (imageHeight <= 0) return -1;
  for (int image = 0; image < picture.height / imageHeight; ++image)
    if (ShowsImage(screen, left, top, picture, image, imageHeight, w, h)) return image;
  return -1;
}

}  // namespace quorvintest
