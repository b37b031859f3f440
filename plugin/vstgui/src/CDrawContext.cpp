/*
 * Draws lines, shapes, pixels and text through GDI on one device context, adding `offset` to the
 * caller's coordinates. The setters record the wanted colour, line, font or mode and select a
 * matching GDI object, which later drawing calls use. adoptSystemContext remembers the objects it
 * finds in a device context, and restorePreviousObjects must put them back before this class
 * deletes its own. The clip rectangle is kept with the offset already added. The mouse calls poll
 * the system's present state, and two of them wait in a loop to tell a click from a double click
 * or a drag.
 */
#include "vstgui/CDrawContext.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "vstgui/CFrame.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/message.h"
#include "win/window.h"

namespace VSTGUI {

namespace {

struct FontInfo {
  std::int32_t size;
  const char* face;
};

// Indexed by font id, so the order must follow the font constants; callers replace ids outside the
// table by kFontSystem.
constexpr FontInfo kFonts[kNumFonts] = {{12, "Arial"}, {18, "Arial"}, {14, "Arial"}, {12, "Arial"},
                                        {11, "Arial"}, {10, "Arial"}, {9, "Arial"},  {13, "Symbol"}};

win::POINT toPoint(const CPoint& p, const CPoint& offset) { return win::POINT{p.h + offset.h, p.v + offset.v}; }

}  // namespace

std::int32_t standardFontSize(std::int32_t id) {
  if (id < 0 || id >= kNumFonts) id = kFontSystem;
  return kFonts[id].size;
}

const char* standardFontName(std::int32_t id) {
  if (id < 0 || id >= kNumFonts) id = kFontSystem;
  return kFonts[id].face;
}

CDrawContext::CDrawContext(CFrame* frame, win::HDC systemContext, win::HWND window)
    : pSystemContext(systemContext), pWindow(window), pFrame(frame) {
  clipRect = CRect(0, 0, 1000, 1000);
  if (frame) frame->getViewSize(clipRect);
  if (!pSystemContext && pWindow) {
    // Fetched here only when the caller passed a window without a device context; the flag makes
    // the destructor release it, while a passed-in one stays the caller's.
    pSystemContext = win::GetDC(pWindow);
    ownsWindowContext = pSystemContext != nullptr;
  }
  if (pSystemContext) adoptSystemContext(pSystemContext);
  if (pWindow) {
    // The client area's corner in screen coordinates, which getMouseLocation subtracts from the
    // cursor position.
    win::POINT origin{0, 0};
    win::ClientToScreen(pWindow, &origin);
    offsetScreen = CPoint(origin.x, origin.y);
  }

  // The setters run after the device context is in place, because they select their objects into
  // it.
  setFrameColor(kColorWhite);
  setLineStyle(kLineSolid);
  setLineWidth(1);
  setFillColor(kColorBlack);
  setFontColor(kColorWhite);
  setFont(kFontSystem);
  setDrawMode(kCopyMode);
}

CDrawContext::~CDrawContext() {
  // Comes first: GDI does not delete a pen or brush that is still selected. The device context is
  // released last, since the restoring needs it.
  restorePreviousObjects();
  if (pBrush) win::DeleteObject(pBrush);
  if (pPen) win::DeleteObject(pPen);
  if (pFont) win::DeleteObject(pFont);
  if (ownsWindowContext && pSystemContext) win::ReleaseDC(pWindow, pSystemContext);
}

// Overwrites the remembered old objects without restoring them, so restorePreviousObjects has to
// run before switching to another device context. Existing pens, brushes, fonts and colours are
// carried over to the new one.
void CDrawContext::adoptSystemContext(win::HDC context) {
  pSystemContext = context;
  pOldBrush = win::GetCurrentObject(context, win::OBJ_BRUSH);
  pOldPen = win::GetCurrentObject(context, win::OBJ_PEN);
  pOldFont = win::GetCurrentObject(context, win::OBJ_FONT);
  win::SetBkMode(context, win::TRANSPARENT);
  if (pBrush) win::SelectObject(context, pBrush);
  if (pPen) win::SelectObject(context, pPen);
  if (pFont) win::SelectObject(context, pFont);
  if (pBrush) win::SetBkColor(context, MakeColorRef(fillColor));
  if (pFont) win::SetTextColor(context, MakeColorRef(fontColor));
  // A mode outside the known range is not applied.
  if (drawMode >= kCopyMode && drawMode <= kXorMode) applyDrawMode();
}

void CDrawContext::restorePreviousObjects() {
  if (!pSystemContext) return;
  if (pOldBrush) win::SelectObject(pSystemContext, pOldBrush);
  if (pOldPen) win::SelectObject(pSystemContext, pOldPen);
  if (pOldFont) win::SelectObject(pSystemContext, pOldFont);
  // Cleared so that a second call restores nothing.
  pOldBrush = pOldPen = pOldFont = nullptr;
}

// Hands `draw` a copy of the points moved by the offset. Up to 30 points fit on the stack and
// larger sets use the heap; if that allocation fails, nothing is drawn. The buffer is valid only
// during the call of `draw`.
template <class F>
void CDrawContext::withOffsetPoints(const CPoint* points, std::int32_t count, F&& draw) {
  if (!points || count <= 0) return;
  win::POINT onStack[30];
  std::unique_ptr<win::POINT[]> onHeap;
  win::POINT* buffer = onStack;
  if (count > 30) {
    onHeap.reset(new (std::nothrow) win::POINT[static_cast<std::size_t>(count)]);
    if (!onHeap) return;
    buffer = onHeap.get();
  }
  for (std::int32_t i = 0; i < count; ++i) buffer[i] = toPoint(points[i], offset);
  draw(buffer, static_cast<int>(count));
}

// ---- lines and shapes

void CDrawContext::moveTo(const CPoint& point) {
  win::MoveToEx(pSystemContext, point.h + offset.h, point.v + offset.v, nullptr);
}

void CDrawContext::lineTo(const CPoint& point) { win::LineTo(pSystemContext, point.h + offset.h, point.v + offset.v); }

// `count` is the number of lines, so `points` must hold twice as many: line i runs from point 2i
// to 2i + 1.
void CDrawContext::drawLines(const CPoint* points, std::int32_t count) {
  if (!points) return;
  for (std::int32_t i = 0; i < count; ++i) {
    moveTo(points[2 * i]);
    lineTo(points[2 * i + 1]);
  }
}

void CDrawContext::polyLine(const CPoint* points, std::int32_t count) {
  withOffsetPoints(points, count, [&](const win::POINT* p, int n) { win::Polyline(pSystemContext, p, n); });
}

void CDrawContext::fillPolygon(const CPoint* points, std::int32_t count) {
  withOffsetPoints(points, count, [&](const win::POINT* p, int n) {
    // The null pen keeps GDI from adding an outline to the filled shape. It is a stock object, so
    // it needs no deletion.
    win::HGDIOBJ old = win::SelectObject(pSystemContext, win::GetStockObject(win::NULL_PEN));
    win::Polygon(pSystemContext, p, n);
    if (old) win::SelectObject(pSystemContext, old);
  });
}

void CDrawContext::drawPolygon(const CPoint* points, std::int32_t count, std::int32_t style) {
  // Filling goes first so that it cannot cover the outline.
  if (style == kDrawFilled || style == kDrawFilledAndStroked) fillPolygon(points, count);
  if (style == kDrawStroked || style == kDrawFilledAndStroked) polyLine(points, count);
}

void CDrawContext::drawRect(const CRect& rect, std::int32_t style) {
  CRect r = rect;
  r.offset(offset.h, offset.v);
  if (style == kDrawFilled || style == kDrawFilledAndStroked) {
    win::RECT wr{r.left, r.top, r.right, r.bottom};
    win::FillRect(pSystemContext, &wr, pBrush);
  }
  if (style == kDrawStroked || style == kDrawFilledAndStroked) {
    // Right and bottom are exclusive: a rectangle from 0 to 10 gets its lines at 0 and 9. GDI
    // leaves out a polyline's final pixel, here the first corner, which is already drawn.
    win::POINT outline[5] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
    win::Polyline(pSystemContext, outline, 5);
  }
}

void CDrawContext::fillRect(const CRect& rect) {
  // Leaves out the left column and top row: 0 to 10 fills pixels 1 to 9 in each direction.
  win::RECT wr{rect.left + 1 + offset.h, rect.top + 1 + offset.v, rect.right + offset.h, rect.bottom + offset.v};
  win::FillRect(pSystemContext, &wr, pBrush);
}

void CDrawContext::drawEllipse(const CRect& rect) {
  // Equal start and end points make GDI's Arc draw the whole ellipse.
  CPoint p(rect.left + rect.width() / 2, rect.top);
  drawArc(rect, p, p);
}

void CDrawContext::fillEllipse(const CRect& rect) {
  CRect r = rect;
  r.offset(offset.h, offset.v);
  win::HGDIOBJ old = win::SelectObject(pSystemContext, win::GetStockObject(win::NULL_PEN));
  win::Ellipse(pSystemContext, r.left + 1, r.top + 1, r.right + 1, r.bottom + 1);
  if (old) win::SelectObject(pSystemContext, old);
}

void CDrawContext::drawArc(const CRect& rect, const CPoint& point1, const CPoint& point2) {
  CRect r = rect;
  r.offset(offset.h, offset.v);
  // GDI treats the right and bottom of the bounding box as exclusive, so adding 1 lets the curve
  // touch r.right and r.bottom.
  win::Arc(pSystemContext, r.left, r.top, r.right + 1, r.bottom + 1, point1.h + offset.h, point1.v + offset.v,
           point2.h + offset.h, point2.v + offset.v);
}

void CDrawContext::fillArc(const CRect& rect, const CPoint& point1, const CPoint& point2) {
  CRect r = rect;
  r.offset(offset.h, offset.v);
  win::HGDIOBJ old = win::SelectObject(pSystemContext, win::GetStockObject(win::NULL_PEN));
  win::Pie(pSystemContext, r.left + 1, r.top + 1, r.right, r.bottom, point1.h + offset.h, point1.v + offset.v,
           point2.h + offset.h, point2.v + offset.v);
  if (old) win::SelectObject(pSystemContext, old);
}

// Angles are in degrees, from 0 at the right and rising counterclockwise; the sine is subtracted
// because y grows downwards. In a rectangle from 0 to 100, angle 0 gives the point (100, 50) and
// 45 gives (85, 14) after truncation.
void CDrawContext::drawArc(const CRect& rect, float startAngle, float endAngle, std::int32_t style) {
  CRect r = rect;
  r.offset(offset.h, offset.v);
  const float twoPi = 6.2831853f;
  float a1 = startAngle * twoPi / 360.f;
  float a2 = endAngle * twoPi / 360.f;
  std::int32_t w2 = r.width() / 2, h2 = r.height() / 2;
  float cx = r.left + r.width() / 2.f, cy = r.top + r.height() / 2.f;
  auto ray = [&](float a) {
    return win::POINT{static_cast<win::LONG>(cx + std::cos(a) * static_cast<float>(w2)),
                      static_cast<win::LONG>(cy - std::sin(a) * static_cast<float>(h2))};
  };
  win::POINT p1 = ray(a1), p2 = ray(a2);
  if (style == kDrawFilled || style == kDrawFilledAndStroked) {
    win::HGDIOBJ old = win::SelectObject(pSystemContext, win::GetStockObject(win::NULL_PEN));
    win::Pie(pSystemContext, r.left, r.top, r.right + 1, r.bottom + 1, p1.x, p1.y, p2.x, p2.y);
    if (old) win::SelectObject(pSystemContext, old);
  }
  if (style == kDrawStroked || style == kDrawFilledAndStroked)
    win::Arc(pSystemContext, r.left, r.top, r.right + 1, r.bottom + 1, p1.x, p1.y, p2.x, p2.y);
}

// ---- pixels

void CDrawContext::drawPoint(const CPoint& point, CColor colour) {
  win::SetPixel(pSystemContext, point.h + offset.h, point.v + offset.v, MakeColorRef(colour));
}

CColor CDrawContext::getPoint(const CPoint& point) {
  win::COLORREF c = win::GetPixel(pSystemContext, point.h + offset.h, point.v + offset.v);
  // A GDI colour carries no alpha, so the result is always opaque.
  return CColor{win::GetRValue(c), win::GetGValue(c), win::GetBValue(c), 255};
}

void CDrawContext::floodFill(const CPoint& point) {
  int x = point.h + offset.h, y = point.v + offset.v;
  // Spreads from the start pixel over neighbours of the same colour and paints them with the
  // current brush.
  win::ExtFloodFill(pSystemContext, x, y, win::GetPixel(pSystemContext, x, y), win::FLOODFILLSURFACE);
}

// ---- state

void CDrawContext::rebuildPen() {
  win::HPEN pen = win::CreatePen(iPenStyle, frameWidth, MakeColorRef(frameColor));
  // If no pen can be made, the previous one stays selected and owned.
  if (!pen) return;
  // The new pen is selected before the old one is deleted, as a selected pen cannot be.
  // setFillColor and setFont follow the same order.
  win::SelectObject(pSystemContext, pen);
  if (pPen) win::DeleteObject(pPen);
  pPen = pen;
}

void CDrawContext::setLineStyle(std::int32_t style) {
  // An unchanged setting returns early and saves creating a new GDI pen.
  if (lineStyle == style) return;
  lineStyle = style;
  iPenStyle = style == kLineOnOffDash ? win::PS_DOT : win::PS_SOLID;
  rebuildPen();
}

void CDrawContext::setLineWidth(std::int32_t width) {
  if (frameWidth == width) return;
  frameWidth = width;
  rebuildPen();
}

void CDrawContext::setFrameColor(CColor colour) {
  if (frameColor == colour) return;
  frameColor = colour;
  rebuildPen();
}

void CDrawContext::setFillColor(CColor colour) {
  if (fillColor == colour) return;
  fillColor = colour;
  // The fill colour is also the background colour, which shows behind text drawn with `opaque`.
  win::SetBkColor(pSystemContext, MakeColorRef(colour));
  win::HBRUSH brush = win::CreateSolidBrush(MakeColorRef(colour));
  if (!brush) return;
  win::SelectObject(pSystemContext, brush);
  if (pBrush) win::DeleteObject(pBrush);
  pBrush = brush;
}

void CDrawContext::setFontColor(CColor colour) {
  fontColor = colour;
  win::SetTextColor(pSystemContext, MakeColorRef(colour));
}

void CDrawContext::applyDrawMode() {
  // R2_NOTXORPEN writes the inverse of pen XOR target, so drawing the same line twice brings the
  // old pixels back. R2_MERGEPEN ORs the two.
  int rop = drawMode == kOrMode ? win::R2_MERGEPEN : drawMode == kXorMode ? win::R2_NOTXORPEN : win::R2_COPYPEN;
  win::SetROP2(pSystemContext, rop);
}

void CDrawContext::setDrawMode(std::int32_t mode) {
  if (drawMode == mode) return;
  drawMode = mode;
  applyDrawMode();
}

void CDrawContext::setFont(std::int32_t id, std::int32_t size, std::int32_t style) {
  if (id < 0 || id >= kNumFonts) id = kFontSystem;
  // Size 0 stands for the table's size. It is resolved before the comparison, so asking for 0 and
  // for that size explicitly count as the same font.
  std::int32_t effective = size == 0 ? kFonts[id].size : size;
  if (id == fontId && effective == fontSize && style == fontStyle) return;
  fontStyle = style;
  fontId = id;
  fontSize = effective;
  // The system font comes out bold whatever the style says.
  int weight = (style & kBoldFace) || id == kFontSystem ? win::FW_BOLD : win::FW_NORMAL;
  win::DWORD pitchAndFamily =
      id == kFontSymbol ? (win::DEFAULT_PITCH | win::FF_DECORATIVE) : (win::VARIABLE_PITCH | win::FF_SWISS);
  // A negative height asks for the size of the characters themselves, without the internal
  // leading.
  win::HFONT font = win::CreateFont(-effective, 0, 0, 0, weight, (style & kItalicFace) ? 1 : 0,
                                    (style & kUnderlineFace) ? 1 : 0, 0, win::ANSI_CHARSET, win::OUT_STRING_PRECIS,
                                    win::CLIP_STROKE_PRECIS, win::DEFAULT_QUALITY, pitchAndFamily, kFonts[id].face);
  if (!font) return;
  win::SelectObject(pSystemContext, font);
  if (pFont) win::DeleteObject(pFont);
  pFont = font;
}

// ---- clipping

void CDrawContext::setClipRect(const CRect& clip) {
  CRect r = clip;
  r.offset(offset.h, offset.v);
  // Compared with the offset added, so the same `clip` under a changed offset still reaches GDI.
  // With offset (10, 20), a clip from (0, 0) to (50, 50) is stored as (10, 20) to (60, 70).
  if (r == clipRect) return;
  clipRect = r;
  win::HRGN region = win::CreateRectRgn(r.left, r.top, r.right, r.bottom);
  win::SelectClipRgn(pSystemContext, region);
  // SelectClipRgn works with a copy, so the region can be deleted at once.
  win::DeleteObject(region);
}

CRect& CDrawContext::getClipRect(CRect& clip) const {
  clip = clipRect;
  // Undoes the offset added by setClipRect, using the present offset; a clip set under another
  // offset comes back shifted.
  clip.offset(-offset.h, -offset.v);
  return clip;
}

void CDrawContext::resetClipRect() {
  // Stored with the offset added, like every other clip, so getClipRect stays right.
  CRect clip(0, 0, 1000, 1000);
  if (pFrame) pFrame->getViewSize(clip);
  setClipRect(clip);
}

// ---- text

std::int32_t CDrawContext::getStringWidth(const char* text) {
  if (!text) return 0;
  win::SIZE size{0, 0};
  win::GetTextExtentPoint32(pSystemContext, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

void CDrawContext::drawString(const char* text, const CRect& rect, std::int16_t opaque, std::int32_t hAlign) {
  if (!text) return;
  win::RECT wr{rect.left + offset.h, rect.top + offset.v, rect.right + offset.h, rect.bottom + offset.v};
  win::SetBkMode(pSystemContext, opaque ? win::OPAQUE : win::TRANSPARENT);
  // One line, centred vertically; DT_NOPREFIX prints an ampersand as it is instead of underlining
  // the next letter.
  win::UINT format = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX;
  if (hAlign == kCenterText) {
    format |= win::DT_CENTER;
  } else if (hAlign == kRightText) {
    format |= win::DT_RIGHT;
  } else {
    format |= win::DT_LEFT;
    // Left-aligned text starts one pixel in from the edge.
    wr.left += 1;
  }
  win::DrawText(pSystemContext, text, -1, &wr, format);
  // Back to the transparent mode that adoptSystemContext sets, so an opaque string does not affect
  // later drawing.
  win::SetBkMode(pSystemContext, win::TRANSPARENT);
}

// ---- mouse

std::int32_t CDrawContext::getMouseButtons() {
  // GetAsyncKeyState reports the physical buttons, so the left and right flags are exchanged here
  // when the user has swapped them.
  const bool swapped = CFrame::buttonsSwapped();
  std::int32_t buttons = 0;
  // The top bit, and with it a negative result, means the key is down now.
  if (win::GetAsyncKeyState(win::VK_LBUTTON) < 0) buttons |= swapped ? kRightButton : kLeftButton;
  if (win::GetAsyncKeyState(win::VK_MBUTTON) < 0) buttons |= kMiddleButton;
  if (win::GetAsyncKeyState(win::VK_RBUTTON) < 0) buttons |= swapped ? kLeftButton : kRightButton;
  if (win::GetAsyncKeyState(win::VK_SHIFT) < 0) buttons |= kShiftKey;
  if (win::GetAsyncKeyState(win::VK_CONTROL) < 0) buttons |= kControlKey;
  if (win::GetAsyncKeyState(win::VK_MENU) < 0) buttons |= kAltKey;
  return buttons;
}

void CDrawContext::getMouseLocation(CPoint& point) {
  win::POINT cursor{0, 0};
  win::GetCursorPos(&cursor);
  point = CPoint(cursor.x - offsetScreen.h, cursor.y - offsetScreen.v);
}

// Waits for a second left press until the double-click time runs out, and gives up early once the
// cursor leaves a box reaching 2 pixels each way from the start.
bool CDrawContext::waitDoubleClick() {
  CPoint start;
  getMouseLocation(start);
  const CRect box(start.h - 2, start.v - 2, start.h + 2, start.v + 2);
  // Counted from the time of the message being handled, not from now, so time already spent on the
  // first click is included.
  const win::DWORD deadline = static_cast<win::DWORD>(win::GetMessageTime()) + win::GetDoubleClickTime();
  win::DWORD now = win::GetTickCount();
  // Compared as a signed difference, so the tick count's wrap does not end the wait.
  while (static_cast<std::int32_t>(now - deadline) < 0) {
    CPoint where;
    getMouseLocation(where);
    if (!box.pointInside(where)) return false;
    win::MSG message;
    // PM_REMOVE takes the second press out of the queue, so it is not dispatched as another click.
    if (win::PeekMessage(&message, nullptr, win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::PM_REMOVE)) return true;
    now = win::GetTickCount();
  }
  return false;
}

// True as soon as the cursor leaves the small box with the left button held, false once the button
// is up. Without a frame it answers false at once.
bool CDrawContext::waitDrag() {
  if (!pFrame) return false;
  CPoint start;
  getMouseLocation(start);
  const CRect box(start.h - 2, start.v - 2, start.h + 2, start.v + 2);
  while (getMouseButtons() & kLeftButton) {
    // Idle work runs on every pass because this loop blocks its caller for as long as the button
    // is held.
    pFrame->doIdleStuff();
    CPoint where;
    getMouseLocation(where);
    if (!box.pointInside(where)) return true;
  }
  return false;
}

}  // namespace VSTGUI
