#pragma once
// The one drawing interface of the widget toolkit. Every coordinate handed to an operation
// is relative to the context's origin, which the control tree walk moves to the top-left
// corner of the control being drawn; the update area is the part of the root window being
// repainted (width and height 0: all of it). GUI thread only.
//
// The point, size, rect and corner forms forward to the primitive form of their group;
// the primitive forms do nothing here and the state operations answer false, so that a
// context that draws nowhere only needs GetSize and GetTextExtent.
#include <cstdint>

#include "SPoint.h"
#include "SRect.h"
#include "SSize.h"
#include "win/gdi.h"
#include "win/types.h"

namespace VFoundation {
class VColour;
class VFont;
class VImage;
class VPoint;
}  // namespace VFoundation

namespace VCtrl {

using VFoundation::SPoint;
using VFoundation::SRect;
using VFoundation::SSize;
using VFoundation::VColour;
using VFoundation::VFont;
using VFoundation::VImage;
using VFoundation::VPoint;

class IGraphicsContext {
 public:
  static constexpr std::int32_t kMaxSavedStates = 32;

  IGraphicsContext() = default;
  IGraphicsContext(const IGraphicsContext&) = delete;
  IGraphicsContext& operator=(const IGraphicsContext&) = delete;
  virtual ~IGraphicsContext() = default;

  virtual void DrawImage(VImage* image, const SPoint& dest, const SSize& destSize, const SPoint& source,
                         const SSize& sourceSize);
  virtual void DrawImage(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                         std::int32_t sy, std::int32_t sw, std::int32_t sh);
  virtual void DrawImage(VImage* image, std::int32_t x, std::int32_t y);
  virtual void DrawImage(VImage* image, const SPoint& point);
  virtual void DrawImage(VImage* image);
  virtual void DrawImageTransparent(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                    std::int32_t sx, std::int32_t sy, const VColour& key);
  virtual void DrawImageTransparent(VImage* image, const SPoint& dest, const SSize& size, const SPoint& source,
                                    const VColour& key);
  virtual void DrawImageBlended(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, float opacity);
  virtual void DrawImageBlended(VImage* image, const SPoint& dest, const SSize& size, const SPoint& source,
                                const SSize& sourceSize, float opacity);

  virtual void MoveTo(std::int32_t x, std::int32_t y);
  virtual void LineTo(std::int32_t x, std::int32_t y);
  virtual void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const VColour& colour);
  virtual void DrawLine(const SPoint& from, const SPoint& to, const VColour& colour);
  virtual void DrawLineSmooth(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                              const VColour& colour);
  virtual void DrawPolyline(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count, const VColour& colour);
  virtual void FillPolygon(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count, const VColour& colour);
  virtual void SetPixel(const VPoint& point, const VColour& colour);
  virtual void SetPixel(std::int32_t x, std::int32_t y, const VColour& colour);

  virtual void FrameRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour);
  virtual void FrameRect(const SPoint& point, const SSize& size, const VColour& colour);
  virtual void FrameRect(const SRect& rect, const VColour& colour);
  // Width right - left and height bottom - top.
  virtual void FrameRect(const win::RECT& corners, const VColour& colour);
  virtual void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour);
  virtual void FillRect(const SPoint& point, const SSize& size, const VColour& colour);
  virtual void FillRect(const SRect& rect, const VColour& colour);
  // Width right - left + 1 but height bottom - top: one more column, not one more row.
  virtual void FillRect(const win::RECT& corners, const VColour& colour);
  virtual void FrameRoundRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t radius,
                              const VColour& colour);
  virtual void FrameRoundRect(const SPoint& point, const SSize& size, std::int32_t radius, const VColour& colour);
  virtual void FrameRoundRect(const SRect& rect, std::int32_t radius, const VColour& colour);
  // Has no radius to draw with; it draws nothing.
  virtual void FrameRoundRect(const win::RECT& corners, const VColour& colour);

  virtual void DrawTextInRect(std::int32_t x, std::int32_t y, const char* text, const VColour& colour,
                              const SRect& rect);
  virtual void DrawText(std::int32_t x, std::int32_t y, const char* text, const VColour& colour);
  virtual void DrawTextOpaque(std::int32_t x, std::int32_t y, const char* text, const VColour& colour);
  virtual void DrawTextCentred(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const char* text,
                               const VColour& colour);
  virtual void DrawTextCentred(const SRect& rect, const char* text, const VColour& colour);

  virtual void FrameEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour);
  virtual void FrameEllipse(const SPoint& point, const SSize& size, const VColour& colour);
  virtual void FrameEllipse(const SRect& rect, const VColour& colour);
  virtual void FillEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour);
  virtual void FillEllipse(const SPoint& point, const SSize& size, const VColour& colour);
  virtual void FillEllipse(const SRect& rect, const VColour& colour);
  // Angles in radians, counter-clockwise from the positive x axis.
  virtual void DrawArc(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, float first, float second,
                       const VColour& colour);
  virtual void DrawArc(const SPoint& point, const SSize& size, float first, float second, const VColour& colour);
  virtual void DrawArc(const SRect& rect, float first, float second, const VColour& colour);

  virtual void SetFont(VFont* font);
  virtual void SetPen(const VColour& colour);
  virtual bool SaveState();
  virtual bool RestoreState();
  virtual bool ClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  virtual SSize* GetSize() = 0;
  virtual void GetTextExtent(const char* text, SSize& size) = 0;

  // Where the current control's top-left corner lies in root-window coordinates.
  SPoint GetOrigin() const { return m_origin; }
  void SetOrigin(std::int32_t x, std::int32_t y) { m_origin = {x, y}; }
  void MoveOrigin(std::int32_t dx, std::int32_t dy) { m_origin = {m_origin.x + dx, m_origin.y + dy}; }
  // In root-window coordinates; width and height 0 mean everything.
  SRect GetUpdateArea() const { return m_updateArea; }
  void SetUpdateArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    m_updateArea = {{x, y}, {w, h}};
  }
  win::HDC GetTargetDC() const { return m_target; }
  win::HWND GetWindow() const { return m_window; }

 protected:
  SPoint m_origin;
  SRect m_updateArea;
  win::HDC m_target = nullptr;
  win::HDC m_imageDC = nullptr;
  win::HWND m_window = nullptr;
  win::HGDIOBJ m_replacedFont = nullptr;
  win::HPEN m_pen = nullptr;
  win::HGDIOBJ m_replacedPen = nullptr;
  int m_savedStates[kMaxSavedStates] = {};
  std::int32_t m_savedDepth = 0;
  SSize m_size;
};

}  // namespace VCtrl
