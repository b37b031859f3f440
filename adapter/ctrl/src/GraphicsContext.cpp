/*
 * Draws lines, shapes, text and images on a GDI device context lent for one repaint. Begin takes
 * that target and makes a memory DC for image bitmaps, the drawing calls follow, and End puts back
 * the font and pen they replaced and frees what was made; the target itself is not deleted here.
 * Callers pass coordinates relative to m_origin, which is added once on the way to GDI, so methods
 * that build on one another pass them on without it. Selection swaps in a pen, brush or bitmap for
 * a single primitive, while SetFont, SetPen and the saved states last across calls.
 */
#include "GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "VColour.h"
#include "VFont.h"
#include "VImage.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_graphicsContextRecord{nullptr};

VObject* MakeContext(VClass*) { return new (std::nothrow) GraphicsContext(); }

// Grows to the longest polyline ever drawn and is never shrunk, so that drawing allocates
// only for a longer one.
std::vector<win::POINT>& PointBuffer() {
  static std::vector<win::POINT> buffer;
  return buffer;
}

win::COLORREF Rgb(const VColour& colour) { return colour.ToCOLORREF(); }

// Selects a GDI object for the length of one primitive, then puts back what it replaced
// and deletes what the primitive made (stock objects are not made).
class Selection {
 public:
  Selection(win::HDC dc, win::HGDIOBJ object, bool made)
      : m_dc(dc), m_object(object), m_made(made), m_previous(win::SelectObject(dc, object)) {}
  // The old object goes back first because GDI does not delete a pen or brush that is still
  // selected in a DC. Two selections in one method unwind in reverse order of their creation.
  ~Selection() {
    if (m_previous) win::SelectObject(m_dc, m_previous);
    if (m_made) win::DeleteObject(m_object);
  }
  // A copy would restore and delete a second time. The helpers below can still return a Selection
  // by value, since the returned temporary is built directly in the caller's variable.
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  win::HDC m_dc;
  win::HGDIOBJ m_object;
  bool m_made;
  win::HGDIOBJ m_previous;
};

Selection SolidPen(win::HDC dc, const VColour& colour) {
  return Selection(dc, win::CreatePen(win::PS_SOLID, 1, Rgb(colour)), true);
}
Selection SolidBrush(win::HDC dc, const VColour& colour) {
  return Selection(dc, win::CreateSolidBrush(Rgb(colour)), true);
}
// Stock objects belong to the system, so they are passed as not made and are only deselected.
Selection Stock(win::HDC dc, int which) { return Selection(dc, win::GetStockObject(which), false); }

int TextLength(const char* text) { return static_cast<int>(std::strlen(text)); }

}  // namespace

GraphicsContext::GraphicsContext() : VObject(GraphicsContext::StaticClass()) {}

GraphicsContext::~GraphicsContext() { End(); }

VClass* GraphicsContext::StaticClass() {
  return VClass::Obtain(g_graphicsContextRecord, {"GraphicsContext", &VObject::StaticClass, &MakeContext, nullptr,
                                                  nullptr, sizeof(GraphicsContext)});
}

// End comes first, while m_target still names the earlier DC, so that a font or pen left from that
// repaint goes back to the DC it came from. Setting the depth to zero drops saved states that were
// not restored.
void GraphicsContext::Begin(win::HWND window, win::HDC target) {
  End();
  m_window = window;
  m_target = target;
  m_imageDC = win::CreateCompatibleDC(target);
  m_savedDepth = 0;
}

// Can be called repeatedly: the first call clears the font, pen and memory DC handles, so another
// finds nothing to undo. The font is only deselected, because its handle belongs to the VFont,
// whereas the pen was created by SetPen and is deleted.
void GraphicsContext::End() {
  if (m_target && m_replacedFont) win::SelectObject(m_target, m_replacedFont);
  m_replacedFont = nullptr;
  // The pen of SetPen stays selected until the next SetPen of the same repaint; the
  // repaint's end is the last moment the target is known to be alive.
  if (m_pen) {
    if (m_target && m_replacedPen) win::SelectObject(m_target, m_replacedPen);
    win::DeleteObject(m_pen);
  }
  m_pen = nullptr;
  m_replacedPen = nullptr;
  if (m_imageDC) win::DeleteDC(m_imageDC);
  m_imageDC = nullptr;
}

// A null image takes the second branch and is dropped by the overload called there.
void GraphicsContext::DrawImage(VImage* image, const SPoint& dest, const SSize& destSize, const SPoint& source,
                                const SSize& sourceSize) {
  if (image && image->HasAlpha()) {
    DrawImageBlended(image, dest.x, dest.y, destSize.width, destSize.height, source.x, source.y, sourceSize.width,
                     sourceSize.height, 1.0f);
  } else {
    DrawImage(image, dest.x, dest.y, destSize.width, destSize.height, source.x, source.y, sourceSize.width,
              sourceSize.height);
  }
}

void GraphicsContext::DrawImage(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh) {
  if (!image) return;
  // Images with alpha always blend, whatever the caller asked for.
  if (image->HasAlpha()) {
    DrawImageBlended(image, x, y, w, h, sx, sy, sw, sh, 1.0f);
    return;
  }
  if (!image->GetBitmap() || !m_target || !m_imageDC) return;
  // The bitmap belongs to the image, so it is not deleted. It must leave the memory DC again after
  // the copy, because GDI lets a bitmap be selected into only one DC at a time.
  Selection bitmap(m_imageDC, image->GetBitmap(), false);
  // Equal sizes need no scaling, so the plain copy serves; any difference in width or height goes
  // through StretchBlt.
  if (w == sw && h == sh) {
    win::BitBlt(m_target, x + m_origin.x, y + m_origin.y, w, h, m_imageDC, sx, sy, win::SRCCOPY);
  } else {
    win::StretchBlt(m_target, x + m_origin.x, y + m_origin.y, w, h, m_imageDC, sx, sy, sw, sh, win::SRCCOPY);
  }
}

// Draws the whole image at its own size, so source and destination sizes match and no scaling
// takes place.
void GraphicsContext::DrawImage(VImage* image, std::int32_t x, std::int32_t y) {
  if (!image) return;
  const std::int32_t w = image->GetWidth();
  const std::int32_t h = image->GetHeight();
  DrawImage(image, x, y, w, h, 0, 0, w, h);
}

void GraphicsContext::DrawImage(VImage* image) {
  if (!image) return;
  const SSize size{image->GetWidth(), image->GetHeight()};
  DrawImage(image, SPoint{0, 0}, size, SPoint{0, 0}, size);
}

// Pixels equal to the key colour are left out. Source and destination share w and h, so this never
// scales, and the image's alpha is not consulted.
void GraphicsContext::DrawImageTransparent(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                                           std::int32_t h, std::int32_t sx, std::int32_t sy, const VColour& key) {
  if (!image || !image->GetBitmap() || !m_target || !m_imageDC) return;
  Selection bitmap(m_imageDC, image->GetBitmap(), false);
  win::TransparentBlt(m_target, x + m_origin.x, y + m_origin.y, w, h, m_imageDC, sx, sy, w, h, Rgb(key));
}

void GraphicsContext::DrawImageBlended(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                       std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                                       float opacity) {
  if (!image || !image->GetBitmap() || !m_target || !m_imageDC) return;
  // The limits keep the product below within a byte: 0.5 gives 127.5, which is cut to 127, and
  // anything above 1 gives 255.
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  // Per-pixel alpha only where the image has it: an image without alpha carries 0 there
  // and would otherwise be added onto the background instead of fading in.
  const win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, static_cast<win::BYTE>(opacity * 255.0f),
                                 image->HasAlpha() ? win::AC_SRC_ALPHA : win::BYTE{0}};
  Selection bitmap(m_imageDC, image->GetBitmap(), false);
  win::AlphaBlend(m_target, x + m_origin.x, y + m_origin.y, w, h, m_imageDC, sx, sy, sw, sh, blend);
}

void GraphicsContext::MoveTo(std::int32_t x, std::int32_t y) {
  if (m_target) win::MoveToEx(m_target, x + m_origin.x, y + m_origin.y, nullptr);
}

void GraphicsContext::LineTo(std::int32_t x, std::int32_t y) {
  if (m_target) win::LineTo(m_target, x + m_origin.x, y + m_origin.y);
}

// The pen is put back on return, so one chosen with SetPen survives. GDI leaves out the end point
// of a line: from (0,0) to (5,0) the pixels 0 to 4 are coloured.
void GraphicsContext::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                               const VColour& colour) {
  if (!m_target) return;
  Selection pen = SolidPen(m_target, colour);
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void GraphicsContext::DrawLine(const SPoint& from, const SPoint& to, const VColour& colour) {
  DrawLine(from.x, from.y, to.x, to.y, colour);
}

// Takes device coordinates with the origin already added, and relies on the caller having checked
// m_target. It reads the pixel back from the target and mixes each channel, weight 0 keeping the
// old colour and 255 replacing it.
void GraphicsContext::BlendPixel(std::int32_t x, std::int32_t y, win::COLORREF colour, std::int32_t weight) {
  const win::COLORREF old = win::GetPixel(m_target, x, y);
  // GetPixel gives this value for a point outside the clipping region, where there is no old
  // colour to mix with.
  if (old == win::CLR_INVALID) return;
  auto mix = [weight](std::int32_t fresh, std::int32_t before) {
    // Divides by 255 with rounding, using shifts only. Weight 64 with fresh 200 and before 100
    // gives 12800 + 19100 + 128 = 32028; adding 32028 >> 8 = 125 and shifting again gives 125.
    const std::int32_t c = weight * fresh + (255 - weight) * before + 128;
    return static_cast<win::BYTE>(((c >> 8) + c) >> 8);
  };
  win::SetPixel(
      m_target, x, y,
      win::RGB(mix(win::GetRValue(colour), win::GetRValue(old)), mix(win::GetGValue(colour), win::GetGValue(old)),
               mix(win::GetBValue(colour), win::GetBValue(old))));
}

// Steps along the longer axis one pixel at a time and tracks the other axis in 1/256 pixel. Each
// step blends three pixels across the line whose weights add up to 510, so the line looks equally
// thick along its length. The far end, at the larger coordinate, is not drawn.
void GraphicsContext::DrawLineSmooth(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                     const VColour& colour) {
  if (!m_target) return;
  // BlendPixel works in device coordinates, so the origin is added here, once for both ends.
  x1 += m_origin.x;
  y1 += m_origin.y;
  x2 += m_origin.x;
  y2 += m_origin.y;
  const std::int32_t dx = x2 - x1;
  const std::int32_t dy = y2 - y1;
  if (dx == 0 && dy == 0) return;
  const win::COLORREF rgb = Rgb(colour);
  if (std::abs(dy) < std::abs(dx)) {
    // dx cannot be zero here, as its absolute value exceeds that of dy. The slope is the same
    // whichever end comes first, so only the start value depends on the direction. From (0,0) to
    // (4,2) the step is 128, and y256 runs 0, 128, 256, 384.
    const std::int32_t step = dy * 256 / dx;
    const bool firstIsLeft = x1 < x2;
    std::int32_t y256 = (firstIsLeft ? y1 : y2) * 256;
    for (std::int32_t x = std::min(x1, x2); x < std::max(x1, x2); ++x, y256 += step) {
      // The shift rounds down and the mask stays between 0 and 255 for negative values as well:
      // -128 gives row -1 and fraction 128, so a line crossing zero has no jump.
      const std::int32_t y = y256 >> 8;
      const std::int32_t fraction = y256 & 255;
      BlendPixel(x, y, rgb, 255);
      BlendPixel(x, y + 1, rgb, fraction);
      BlendPixel(x, y - 1, rgb, 255 - fraction);
    }
  } else {
    // dy is not zero here: it is at least as large as dx in absolute value, and the case of both
    // being zero has returned already.
    const std::int32_t step = dx * 256 / dy;
    const bool firstIsTop = y1 < y2;
    std::int32_t x256 = (firstIsTop ? x1 : x2) * 256;
    for (std::int32_t y = std::min(y1, y2); y < std::max(y1, y2); ++y, x256 += step) {
      const std::int32_t x = x256 >> 8;
      const std::int32_t fraction = x256 & 255;
      BlendPixel(x, y, rgb, 255);
      BlendPixel(x + 1, y, rgb, fraction);
      BlendPixel(x - 1, y, rgb, 255 - fraction);
    }
  }
}

// Returns null for missing arrays or a count below one, which callers take as nothing to draw. The
// result points into the one buffer shared by all contexts, so it holds only until the next call,
// and entries past count may be left from an earlier, longer polyline.
const win::POINT* GraphicsContext::OffsetPoints(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count) {
  if (!xs || !ys || count <= 0) return nullptr;
  std::vector<win::POINT>& buffer = PointBuffer();
  if (buffer.size() < static_cast<std::size_t>(count)) buffer.resize(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    buffer[static_cast<std::size_t>(i)] = {xs[i] + m_origin.x, ys[i] + m_origin.y};
  return buffer.data();
}

void GraphicsContext::DrawPolyline(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count,
                                   const VColour& colour) {
  if (!m_target) return;
  const win::POINT* points = OffsetPoints(xs, ys, count);
  if (!points) return;
  Selection pen = SolidPen(m_target, colour);
  win::Polyline(m_target, points, count);
}

void GraphicsContext::FillPolygon(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count,
                                  const VColour& colour) {
  if (!m_target) return;
  const win::POINT* points = OffsetPoints(xs, ys, count);
  if (!points) return;
  Selection brush = SolidBrush(m_target, colour);
  // Without the null pen, Polygon would also outline the shape with whatever pen the target holds.
  Selection pen = Stock(m_target, win::NULL_PEN);
  win::Polygon(m_target, points, count);
}

void GraphicsContext::SetPixel(std::int32_t x, std::int32_t y, const VColour& colour) {
  if (m_target) win::SetPixel(m_target, x + m_origin.x, y + m_origin.y, Rgb(colour));
}

void GraphicsContext::FrameRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour) {
  if (!m_target) return;
  // One path along the inside of the rectangle, so that all four edges lie within it.
  const std::int32_t right = x + w - 1;
  const std::int32_t bottom = y + h - 1;
  // With x = 10 and w = 5 the right edge is at 14. The fifth point closes the path on the first
  // corner; Polyline omits its last pixel, but that corner was drawn at the start.
  const std::int32_t xs[] = {x, right, right, x, x};
  const std::int32_t ys[] = {y, y, bottom, bottom, y};
  DrawPolyline(xs, ys, 5, colour);
}

void GraphicsContext::FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour) {
  if (!m_target) return;
  // GDI's FillRect leaves out the right and bottom edges, so adding the full width is right: x =
  // 10 and w = 5 fill columns 10 to 14. The brush is passed directly and needs no Selection.
  const win::RECT rect{x + m_origin.x, y + m_origin.y, x + m_origin.x + w, y + m_origin.y + h};
  win::HBRUSH brush = win::CreateSolidBrush(Rgb(colour));
  win::FillRect(m_target, &rect, brush);
  win::DeleteObject(brush);
}

void GraphicsContext::FrameRoundRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     std::int32_t radius, const VColour& colour) {
  if (!m_target) return;
  // RoundRect also fills its inside with the selected brush, so the null brush keeps the
  // background visible.
  Selection brush = Stock(m_target, win::NULL_BRUSH);
  Selection pen = SolidPen(m_target, colour);
  const std::int32_t left = x + m_origin.x;
  const std::int32_t top = y + m_origin.y;
  // RoundRect wants the width and height of the corner ellipse, hence the doubling: radius 4 gives
  // an ellipse of 8 by 8.
  win::RoundRect(m_target, left, top, left + w, top + h, 2 * radius, 2 * radius);
}

// x and y are offsets from the rectangle's origin: origin (20,30) with x = 2 and y = 3 starts the
// text at (22,33). The clip and the text box keep the rectangle's size.
void GraphicsContext::DrawTextInRect(std::int32_t x, std::int32_t y, const char* text, const VColour& colour,
                                     const SRect& rect) {
  if (!m_target || !text) return;
  // ClipRect can only narrow the clip, so the saved state is what lets later drawing reach outside
  // it again. Restoring also undoes the text colour and background mode set below.
  SaveState();
  const std::int32_t left = rect.origin.x + x;
  const std::int32_t top = rect.origin.y + y;
  ClipRect(left, top, rect.size.width, rect.size.height);
  win::SetTextColor(m_target, Rgb(colour));
  win::SetBkMode(m_target, win::TRANSPARENT);
  win::RECT box{left + m_origin.x, top + m_origin.y, left + m_origin.x + rect.size.width,
                top + m_origin.y + rect.size.height};
  // An ampersand in a name is shown as typed, never taken as a mnemonic marker.
  win::DrawText(m_target, text, -1, &box, win::DT_LEFT | win::DT_TOP | win::DT_NOPREFIX);
  RestoreState();
}

// Uses the font last chosen with SetFont. The text colour and background mode stay set on the
// target afterwards, so each text method sets them for itself.
void GraphicsContext::DrawText(std::int32_t x, std::int32_t y, const char* text, const VColour& colour) {
  if (!m_target || !text) return;
  win::SetTextColor(m_target, Rgb(colour));
  win::SetBkMode(m_target, win::TRANSPARENT);
  win::TextOut(m_target, x + m_origin.x, y + m_origin.y, text, TextLength(text));
}

void GraphicsContext::DrawTextOpaque(std::int32_t x, std::int32_t y, const char* text, const VColour& colour) {
  if (!m_target || !text) return;
  win::SetTextColor(m_target, Rgb(colour));
  win::SetBkColor(m_target, Rgb(colour));
  win::SetBkMode(m_target, win::OPAQUE);
  win::TextOut(m_target, x + m_origin.x, y + m_origin.y, text, TextLength(text));
}

void GraphicsContext::DrawTextCentred(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const char* text,
                                      const VColour& colour) {
  if (!m_target || !text) return;
  win::SetTextColor(m_target, Rgb(colour));
  win::SetBkMode(m_target, win::TRANSPARENT);
  win::RECT box{x + m_origin.x, y + m_origin.y, x + m_origin.x + w, y + m_origin.y + h};
  // DT_VCENTER takes effect only together with DT_SINGLELINE, so line breaks in the text do not
  // start a new line.
  win::DrawText(m_target, text, -1, &box, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
}

void GraphicsContext::FrameEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                   const VColour& colour) {
  if (!m_target) return;
  Selection pen = SolidPen(m_target, colour);
  const std::int32_t left = x + m_origin.x;
  const std::int32_t top = y + m_origin.y;
  // When both rays of Arc pass through the same point, GDI draws the complete ellipse. Arc does
  // not fill, so no null brush is needed.
  win::Arc(m_target, left, top, left + w, top + h, left, top, left, top);
}

void GraphicsContext::FillEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                  const VColour& colour) {
  if (!m_target) return;
  // Only the brush is chosen here; Ellipse draws its outline with the pen the target currently
  // holds, such as one from SetPen.
  Selection brush = SolidBrush(m_target, colour);
  const std::int32_t left = x + m_origin.x;
  const std::int32_t top = y + m_origin.y;
  win::Ellipse(m_target, left, top, left + w, top + h);
}

void GraphicsContext::DrawArc(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, float first, float second,
                              const VColour& colour) {
  if (!m_target) return;
  x += m_origin.x;
  y += m_origin.y;
  const std::int32_t cx = x + (w >> 1);
  const std::int32_t cy = y + (h >> 1);
  const double a = h / 2.0;
  const double b = w / 2.0;
  auto rayX = [&](float angle) { return static_cast<int>(cx + a * std::cos(angle)); };
  // Angles are in radians, and the sine is subtracted because y grows downwards on the screen.
  auto rayY = [&](float angle) { return static_cast<int>(cy - b * std::sin(angle)); };
  Selection pen = SolidPen(m_target, colour);
  // Arc runs counterclockwise by default, from its first ray to its second. The ray of second is
  // passed first, so the arc starts there and ends at first.
  win::Arc(m_target, x, y, x + w, y + h, rayX(second), rayY(second), rayX(first), rayY(first));
}

void GraphicsContext::SetFont(VFont* font) {
  if (!m_target || !font || !font->GetHandle()) return;
  win::HGDIOBJ replaced = win::SelectObject(m_target, font->GetHandle());
  // Only the first replaced font is kept, since later calls replace fonts set here. End can then
  // restore the one the target came with. No reference to the VFont is taken, so its handle must
  // stay valid while selected.
  if (!m_replacedFont) m_replacedFont = replaced;
}

void GraphicsContext::SetPen(const VColour& colour) {
  if (!m_target) return;
  if (m_pen) {
    // The old pen must be deselected before it can be deleted. Putting the original back also
    // means the SelectObject below returns that original again, so m_replacedPen stays right for
    // End.
    win::SelectObject(m_target, m_replacedPen);
    win::DeleteObject(m_pen);
  }
  m_pen = win::CreatePen(win::PS_SOLID, 1, Rgb(colour));
  m_replacedPen = win::SelectObject(m_target, m_pen);
}

bool GraphicsContext::SaveState() {
  // The number from SaveDC is kept so that RestoreState returns to exactly this level, even if
  // further levels were saved on the DC in between.
  if (m_target && m_savedDepth < kMaxSavedStates) m_savedStates[m_savedDepth++] = win::SaveDC(m_target);
  return true;
}

bool GraphicsContext::RestoreState() {
  if (m_target && m_savedDepth > 0) win::RestoreDC(m_target, m_savedStates[--m_savedDepth]);
  return true;
}

// Intersects with the current clip, so successive calls can only shrink it. Call SaveState before
// and RestoreState after to get the wider area back.
bool GraphicsContext::ClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (m_target) {
    const std::int32_t left = x + m_origin.x;
    const std::int32_t top = y + m_origin.y;
    win::IntersectClipRect(m_target, left, top, left + w, top + h);
  }
  return true;
}

// Hands out the address of the member itself, so a caller can change it through the pointer, which
// is valid only as long as the context.
SSize* GraphicsContext::GetSize() { return &m_size; }

// Measures with the font currently selected, so SetFont has to come first. The size is cleared at
// the start, so a null text, a missing target or a failed measurement yields 0 by 0.
void GraphicsContext::GetTextExtent(const char* text, SSize& size) {
  size = {};
  if (!m_target || !text) return;
  win::SIZE extent{};
  if (win::GetTextExtentPoint32(m_target, text, TextLength(text), &extent)) size = {extent.cx, extent.cy};
}

}  // namespace VCtrl
