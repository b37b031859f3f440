#pragma once
// The objects behind drawing handles, and the one table that hands them out. Handles carry
// a generation, so a deleted or foreign value is refused (and counted) rather than followed.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/testing/gdi.h"

namespace win::gdi {

using gdi_testing::ObjectKind;

// Rows of pixels wherever they live: 32-bit 0x00RRGGBB words (B G R A bytes) or, for
// monochrome bitmaps, one byte of 0 or 1 per pixel. A negative stride walks a bottom-up DIB.
struct PixelView {
  std::uint8_t* top = nullptr;  // first byte of row 0 (the top row)
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  bool mono = false;

  bool Valid() const { return top && width > 0 && height > 0; }
  std::uint32_t* Row32(int y) const { return reinterpret_cast<std::uint32_t*>(top + y * stride); }
  std::uint8_t* Row8(int y) const { return top + y * stride; }
  // Reads as 0x00RRGGBB; monochrome 1 reads as white.
  std::uint32_t Read(int x, int y) const {
    if (mono) return Row8(y)[x] ? 0xFFFFFFu : 0u;
    return Row32(y)[x] & 0xFFFFFFu;
  }
  void Write(int x, int y, std::uint32_t rgb) const;
};

// Monochrome targets take white for light colours and black for dark ones.
inline std::uint8_t ToMonoBit(std::uint32_t rgb) {
  unsigned sum = (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF);
  return sum >= 384 ? 1 : 0;
}
inline void PixelView::Write(int x, int y, std::uint32_t rgb) const {
  if (mono)
    Row8(y)[x] = ToMonoBit(rgb);
  else
    Row32(y)[x] = rgb & 0xFFFFFFu;
}

inline std::uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorRef(std::uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

class Object {
 public:
  explicit Object(ObjectKind kind) : kind_(kind) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectKind Kind() const { return kind_; }
  // Contexts that have it selected, or keep it in a saved state: it cannot be deleted then.
  int uses = 0;
  bool stock = false;

 private:
  ObjectKind kind_;
};

class Pen final : public Object {
 public:
  Pen(int style, int width, COLORREF colour) : Object(ObjectKind::Pen), style(style), width(width), colour(colour) {}
  int style;
  int width;
  COLORREF colour;
  bool Null() const { return style == PS_NULL; }
};

class Brush final : public Object {
 public:
  Brush(UINT style, COLORREF colour) : Object(ObjectKind::Brush), style(style), colour(colour) {}
  UINT style;
  COLORREF colour;
  bool Null() const { return style == BS_NULL; }
};

class FontFace;
class Font final : public Object {
 public:
  explicit Font(const LOGFONT& lf) : Object(ObjectKind::Font), logFont(lf) {}
  LOGFONT logFont;
  // Resolved on first use through the process-wide cache.
  std::shared_ptr<FontFace> face;
};

class Bitmap final : public Object {
 public:
  Bitmap(int width, int height, bool mono);
  Bitmap(int width, int height, bool bottomUp, std::unique_ptr<std::uint8_t[]> dibBits);
  ~Bitmap() override;

  int width;
  int height;
  bool mono;
  bool dib = false;
  bool bottomUp = false;
  HDC selectedIn = nullptr;  // a bitmap is selected into one memory context at a time

  PixelView View() const;
  std::uint8_t* DibBits() const { return dibBits_.get(); }

 private:
  cairo_surface_t* surface_ = nullptr;  // colour bitmaps that are not DIB sections
  std::vector<std::uint8_t> monoBits_;
  std::unique_ptr<std::uint8_t[]> dibBits_;
};

// Disjoint rectangles; empty means the empty region.
class Region final : public Object {
 public:
  Region() : Object(ObjectKind::Region) {}
  std::vector<RECT> rects;
};

// Set operations on disjoint rectangle lists; the result is disjoint again.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
int RegionComplexity(const std::vector<RECT>& rects);
RECT BoundingBox(const std::vector<RECT>& rects);

// A drawing surface owned by someone else (a window's back buffer); the context keeps a
// reference while it lives.
struct ExternalSurface {
  cairo_surface_t* surface = nullptr;
};

enum class DcType { Memory, Display, Surface };

struct DcState {
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory contexts
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT position{0, 0};
  bool hasClip = false;
  std::vector<RECT> clip;  // device coordinates, disjoint
};

class Dc final : public Object {
 public:
  explicit Dc(DcType type) : Object(ObjectKind::Dc), type(type) {}
  ~Dc() override;
  DcType type;
  DcState state;
  std::vector<DcState> saved;
  cairo_surface_t* surface = nullptr;  // DcType::Surface
  HDC self = nullptr;

  // The pixels this context draws on; invalid for the display.
  PixelView Target() const;
  // Whether bitmaps made compatible with this context are monochrome.
  bool MonoCompatible() const;
};

// Handle table.
HGDIOBJ Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(const void* handle);
std::shared_ptr<Object> Lookup(const void* handle, ObjectKind kind);
template <class T>
std::shared_ptr<T> LookupAs(const void* handle, ObjectKind kind) {
  return std::static_pointer_cast<T>(Lookup(handle, kind));
}
std::shared_ptr<Dc> LookupDc(HDC dc);
// Takes the object out of the table; it is destroyed once no call still uses it.
void Unregister(const void* handle);
void CountRefused(ObjectKind kind);
void CountFontCreated();

// Selection bookkeeping shared by SelectObject, SaveDC and RestoreDC.
void Use(HGDIOBJ object);
void Unuse(HGDIOBJ object);

// A context over a surface owned by the caller (window back buffers).
HDC CreateSurfaceDC(cairo_surface_t* surface);

}  // namespace win::gdi
