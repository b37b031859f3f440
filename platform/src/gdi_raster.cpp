/*
 * Draws into a context's pixels within its clip. A Canvas takes the target view and cuts the clip
 * to the surface once, at construction; Plot, Fill and Apply then mix a colour into the pixels
 * through Rop2. Shapes are first rasterised by RenderMask, may be reduced by Subtract, and reach
 * the pixels through Apply.
 */
#include "gdi_raster.h"

#include <algorithm>
#include <cstring>

namespace win::gdi {

void Mask::Subtract(const Mask& other) {
  // Both masks are compared in device coordinates, so they may differ in origin and size; At is
  // false outside the other mask.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (other.At(x + x0, y + y0)) a[static_cast<std::size_t>(y) * width + x] = 0;
}

Mask RenderMask(const RECT& box, const std::function<void(cairo_t*)>& draw) {
  Mask m;
  m.x0 = box.left;
  m.y0 = box.top;
  m.width = std::max<LONG>(0, box.right - box.left);
  m.height = std::max<LONG>(0, box.bottom - box.top);
  // An empty or oversized box gives an empty mask, and draw is not called.
  if (m.width == 0 || m.height == 0 || m.width > 32768 || m.height > 32768) {
    m.width = m.height = 0;
    return m;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, m.width, m.height);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Moves device point (box.left, box.top) to pixel (0, 0) of the mask.
  cairo_translate(cr, -box.left, -box.top);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const std::uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  m.a.resize(static_cast<std::size_t>(m.width) * m.height);
  // Copied row by row because cairo pads A8 rows to 4 bytes: width 5 has a stride of 8, while the
  // mask is packed.
  for (int y = 0; y < m.height; ++y)
    std::memcpy(&m.a[static_cast<std::size_t>(y) * m.width], data + y * stride, m.width);
  cairo_surface_destroy(s);
  return m;
}

Canvas::Canvas(const Dc& dc) : view_(dc.Target()) {
  // Leaves area_ empty, so that later drawing calls do nothing.
  if (!view_.Valid()) return;
  std::vector<RECT> surface{RECT{0, 0, view_.width, view_.height}};
  area_ = dc.state.hasClip ? CombineRects(surface, dc.state.clip, RGN_AND) : surface;
}

void Canvas::Restrict(const RECT& rect) {
  std::vector<RECT> r;
  if (rect.left < rect.right && rect.top < rect.bottom) r.push_back(rect);
  area_ = CombineRects(area_, r, RGN_AND);
}

bool Canvas::Inside(int x, int y) const {
  for (const RECT& r : area_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void Canvas::Plot(int x, int y, std::uint32_t pixel, int rop2) const {
  if (!Inside(x, y)) return;
  view_.Write(x, y, Rop2(rop2, pixel, view_.Read(x, y)));
}

void Canvas::Fill(const RECT& rect, std::uint32_t pixel, int rop2) const {
  // The rectangles are disjoint, so a pixel is mixed once; a second R2_XORPEN would undo the
  // first.
  for (const RECT& a : area_) {
    LONG l = std::max(a.left, rect.left), r = std::min(a.right, rect.right);
    LONG t = std::max(a.top, rect.top), b = std::min(a.bottom, rect.bottom);
    for (LONG y = t; y < b; ++y) {
      if (!view_.mono && rop2 == R2_COPYPEN) {
        // Copying ignores the old pixel, so a plain fill will do. The max turns a rectangle that
        // misses this area into an empty range.
        std::fill(view_.Row32(y) + l, view_.Row32(y) + std::max(l, r), pixel);
        continue;
      }
      for (LONG x = l; x < r; ++x) view_.Write(x, y, Rop2(rop2, pixel, view_.Read(x, y)));
    }
  }
}

void Canvas::Apply(const Mask& mask, std::uint32_t pixel, int rop2) const {
  for (const RECT& a : area_) {
    // With an area 0-8 and a mask 10 wide at x0 = 5, l is 5 and r is 8, so mask columns 0 to 2 are
    // read.
    LONG l = std::max<LONG>(a.left, mask.x0), r = std::min<LONG>(a.right, mask.x0 + mask.width);
    LONG t = std::max<LONG>(a.top, mask.y0), b = std::min<LONG>(a.bottom, mask.y0 + mask.height);
    for (LONG y = t; y < b; ++y) {
      const std::uint8_t* row = mask.a.data() + static_cast<std::size_t>(y - mask.y0) * mask.width;
      for (LONG x = l; x < r; ++x)
        if (row[x - mask.x0] >= 128) view_.Write(x, y, Rop2(rop2, pixel, view_.Read(x, y)));
    }
  }
}

}  // namespace win::gdi
