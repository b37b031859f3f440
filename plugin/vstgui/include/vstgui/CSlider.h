#pragma once
// A linear control: a handle bitmap moving along a background, composed off screen.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class COffscreenContext;

// Style bits: the axis, and the end the value grows from.
enum CSliderStyle : std::int32_t {
  kHorizontal = 1 << 0,
  kVertical = 1 << 1,
  kLeft = 1 << 3,    // value 0 at the left end
  kRight = 1 << 4,   // value 0 at the right end
  kTop = 1 << 5,     // value 0 at the top
  kBottom = 1 << 6,  // value 0 at the bottom
};

class CSlider : public CControl {
 public:
  // The handle travels from iMinPos to iMaxPos, in the parent's coordinates like `size`.
  CSlider(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t iMinPos, std::int32_t iMaxPos,
          CBitmap* handle, CBitmap* background, const CPoint& offset, std::int32_t style);
  // The handle starts at offsetHandle inside the view and travels the range less its own
  // length.
  CSlider(const CRect& size, CControlListener* listener, std::int32_t tag, const CPoint& offsetHandle,
          std::int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset, std::int32_t style);
  ~CSlider() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  bool attached(CView* parent) override;
  bool removed(CView* parent) override;
  bool isTypeOf(const char* className) const override;

  virtual void setDrawTransparentHandle(bool transparent) { bDrawTransparentEnabled = transparent; }
  // With free click the handle jumps to a press anywhere; without, only the handle moves it.
  virtual void setFreeClick(bool freeClick) { bFreeClick = freeClick; }
  virtual bool getFreeClick() const { return bFreeClick; }
  virtual void setOffsetHandle(const CPoint& offset);
  virtual void setHandle(CBitmap* handle);
  virtual CBitmap* getHandle() const { return pHandle; }
  // Shift divides the pointer's movement by this.
  virtual void setZoomFactor(float factor) { zoomFactor = factor; }
  virtual float getZoomFactor() const { return zoomFactor; }

 protected:
  bool horizontal() const { return (style & kHorizontal) != 0; }
  // The handle's start along the axis, relative to the view.
  std::int32_t handlePosition() const;
  void limits();

  CPoint offset;
  CPoint offsetHandle;
  CBitmap* pHandle = nullptr;
  COffscreenContext* pOScreen = nullptr;
  std::int32_t widthOfSlider = 1;
  std::int32_t heightOfSlider = 1;
  std::int32_t rangeHandle = 0;
  std::int32_t minTmp = 0;
  std::int32_t maxTmp = 0;
  std::int32_t minPos = 0;
  std::int32_t widthControl;
  std::int32_t heightControl;
  float zoomFactor = 10.f;
  bool bDrawTransparentEnabled = true;
  bool bFreeClick = true;
  std::int32_t style;
};

}  // namespace VSTGUI
