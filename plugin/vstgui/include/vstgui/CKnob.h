#pragma once
// A rotary control: a background with a handle drawn as a line or a bitmap. By default
// the value grows clockwise over 270 degrees from the lower left, leaving a dead zone at
// the bottom.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CControl.h"

namespace VSTGUI {

class CKnob : public CControl {
 public:
  CKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background, CBitmap* handle,
        const CPoint& offset = CPoint(0, 0));
  ~CKnob() override;

  void draw(CDrawContext* context) override;
  // Circular or linear by the frame's knob mode; Alt swaps the two.
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  bool isTypeOf(const char* className) const override;

  virtual void drawHandle(CDrawContext* context);
  // Radians; the range is negative when the value grows clockwise.
  virtual void setStartAngle(float angle);
  virtual float getStartAngle() const { return startAngle; }
  virtual void setRangeAngle(float angle);
  virtual float getRangeAngle() const { return rangeAngle; }
  // The handle point of the current value, relative to the view.
  virtual void valueToPoint(CPoint& point) const;
  // The value at a point relative to the view; the dead zone gives the nearer end.
  virtual float valueFromPoint(CPoint& point) const;
  virtual void setInsetValue(std::int32_t value) { inset = value; }
  virtual void setColorShadowHandle(CColor colour);
  virtual void setColorHandle(CColor colour);
  virtual void setHandleBitmap(CBitmap* bitmap);
  virtual void setZoomFactor(float factor) { zoomFactor = factor; }
  virtual float getZoomFactor() const { return zoomFactor; }

 protected:
  void compute();

  CPoint offset;
  CColor colorHandle = kColorWhite;
  CColor colorShadowHandle = kColorGrey;
  CBitmap* pHandle = nullptr;
  std::int32_t inset = 3;
  float startAngle;
  float rangeAngle;
  float halfAngle = 0.f;
  float aCoef = 0.f;
  float bCoef = 0.f;
  float radius;
  float zoomFactor = 1.5f;
};

}  // namespace VSTGUI
