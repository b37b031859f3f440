#pragma once
// A drawing context on a memory bitmap, for flicker-free composition.
#include <cstdint>

#include "vstgui/CDrawContext.h"

namespace VSTGUI {

class CBitmap;

class COffscreenContext : public CDrawContext {
 public:
  // With `drawInBitmap` drawing changes `backgroundBitmap` itself; otherwise a new bitmap
  // of its size (20 x 20 without one) starts as a copy of it, or black.
  COffscreenContext(CDrawContext* context, CBitmap* backgroundBitmap, bool drawInBitmap = false);
  // A new bitmap of width x height wholly in `background`.
  COffscreenContext(CFrame* frame, std::int32_t width, std::int32_t height, const CColor background = kColorBlack);
  ~COffscreenContext() override;

  // Puts this context's block of rect's size at `sourceOffset` onto `target` at rect's
  // top-left (plus the target's offset).
  void copyFrom(CDrawContext* target, CRect rect, CPoint sourceOffset = CPoint(0, 0));
  // Takes `source`'s block at rect's top-left (plus the source's offset) into this
  // context at `targetOffset`.
  void copyTo(CDrawContext* source, CRect rect, CPoint targetOffset = CPoint(0, 0));

  std::int32_t getWidth() const { return width; }
  std::int32_t getHeight() const { return height; }

 protected:
  CBitmap* pBitmap = nullptr;
  CBitmap* pBitmapBg = nullptr;
  std::int32_t height = 20;
  std::int32_t width = 20;
  bool bDestroyPixmap = false;
  CColor backgroundColor = kColorBlack;
  win::HGDIOBJ oldBitmap = nullptr;
};

}  // namespace VSTGUI
