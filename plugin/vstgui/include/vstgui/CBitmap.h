#pragma once
// One platform bitmap, normally from the plug-in file's bitmap resources, drawn opaquely,
// with one colour left out, or blended with a constant opacity.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"
#include "vstgui/CReferenceCounter.h"
#include "win/gdi.h"

namespace VSTGUI {

class CDrawContext;
class CFrame;

class CBitmap : public CReferenceCounter {
 public:
  explicit CBitmap(std::int32_t resourceId);
  // An empty bitmap of that size in the screen's format.
  CBitmap(CFrame* frame, std::int32_t width, std::int32_t height);
  CBitmap();
  ~CBitmap() override;

  // `rect` is the destination in the context's coordinates; its size is the block's, and
  // `offset` is the block's top-left inside the bitmap. Nothing is ever stretched.
  virtual void draw(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0));
  virtual void drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0));
  virtual void drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0),
                              unsigned char alpha = 128);
  virtual void dispose();
  // Only the low 16 bits of the id count.
  virtual bool loadFromResource(std::int32_t resourceId);
  // Loading from files is not supported: always empties the bitmap and fails.
  virtual bool loadFromPath(const void* platformPath);

  std::int32_t getWidth() const { return width; }
  std::int32_t getHeight() const { return height; }
  win::HBITMAP getHandle() const { return pHandle; }
  bool isLoaded() const { return pHandle != nullptr; }
  std::int32_t getResourceId() const { return resourceId; }

  void setTransparentColor(const CColor colour) { transparentCColor = colour; }
  CColor getTransparentColor() const { return transparentCColor; }
  // A monochrome mask of the bitmap's size from what `context` shows at `offset`: pixels
  // of the transparent colour become 1, all others 0.
  void setTransparencyMask(CDrawContext* context, const CPoint& offset = CPoint(0, 0));

 protected:
  std::int32_t resourceId = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  CColor transparentCColor = kColorTransparent;
  win::HBITMAP pHandle = nullptr;
  win::HBITMAP pMask = nullptr;
};

}  // namespace VSTGUI
