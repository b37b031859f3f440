#pragma once
// Our own pixel code: where a context may draw, the sixteen pen mixes, the 256 block
// transfer operations, and coverage masks that cairo rasterises without anti-aliasing.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gdi_objects.h"

namespace win::gdi {

// The bit of a two-operand mix for pen P and destination D, applied to every bit of a
// pixel: mode - 1 is the truth table indexed by P * 2 + D.
inline std::uint32_t Rop2(int mode, std::uint32_t pen, std::uint32_t dst) {
  switch (mode) {
    case R2_COPYPEN:
      return pen;
    case R2_NOP:
      return dst;
    default:
      break;
  }
  unsigned table = static_cast<unsigned>(mode - 1);
  std::uint32_t out = 0;
  if (table & 1) out |= ~pen & ~dst;
  if (table & 2) out |= ~pen & dst;
  if (table & 4) out |= pen & ~dst;
  if (table & 8) out |= pen & dst;
  return out & 0xFFFFFFu;
}

// A ternary raster code's result for pattern P, source S and destination D: bit
// P * 4 + S * 2 + D of the code's index byte.
inline std::uint32_t Rop3(unsigned index, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(index & (1u << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & 0xFFFFFFu;
}

// An A8 coverage mask placed at (x0, y0) in device coordinates.
struct Mask {
  int x0 = 0;
  int y0 = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> a;  // width * height bytes
  bool At(int x, int y) const {
    x -= x0;
    y -= y0;
    return x >= 0 && y >= 0 && x < width && y < height && a[static_cast<std::size_t>(y) * width + x] >= 128;
  }
  void Subtract(const Mask& other);
};

// Rasterises what `draw` paints (in device coordinates) inside `box`.
Mask RenderMask(const RECT& box, const std::function<void(cairo_t*)>& draw);

// Where one context may draw right now: its pixels and the clip, cut to the surface.
class Canvas {
 public:
  explicit Canvas(const Dc& dc);
  bool Valid() const { return view_.Valid(); }
  const PixelView& View() const { return view_; }
  const std::vector<RECT>& Area() const { return area_; }
  bool Inside(int x, int y) const;
  void Plot(int x, int y, std::uint32_t pixel, int rop2) const;
  void Fill(const RECT& rect, std::uint32_t pixel, int rop2) const;
  void Apply(const Mask& mask, std::uint32_t pixel, int rop2) const;
  // Narrows the drawable area to `rect` as well.
  void Restrict(const RECT& rect);

 private:
  PixelView view_;
  std::vector<RECT> area_;
};

}  // namespace win::gdi
