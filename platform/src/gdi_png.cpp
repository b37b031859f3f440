// Pictures of contexts and bitmaps as PNG files, for people looking at test results.
#include <cairo.h>

#include "gdi_objects.h"

namespace win::gdi_testing {

namespace {

// Copies pixel by pixel through Read into a fresh surface, so monochrome, bottom-up and
// cairo-backed pixels all come out as colour with the top row first. An invalid view returns false
// before a file is written.
bool WriteView(const gdi::PixelView& v, const std::string& path) {
  if (!v.Valid()) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, v.width, v.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < v.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < v.width; ++x) row[x] = v.Read(x, y);
  }
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

// Also false for a context without pixels, such as the display, whose Target is invalid.
bool WritePng(HDC dc, const std::string& path) {
  auto d = gdi::LookupDc(dc);
  return d && WriteView(d->Target(), path);
}

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path) {
  auto b = gdi::LookupAs<gdi::Bitmap>(bitmap, ObjectKind::Bitmap);
  return b && WriteView(b->View(), path);
}

}  // namespace win::gdi_testing
