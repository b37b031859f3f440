#pragma once
// A level meter of LEDs: the lit part comes from the on bitmap, the rest from the off
// bitmap. The shown level falls back by a fixed step per draw, so peaks decay smoothly.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class COffscreenContext;

class CVuMeter : public CControl {
 public:
  // Style bit 1: horizontal, lit from the left; otherwise lit from the bottom.
  CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, std::int32_t nbLed, std::int32_t style);
  ~CVuMeter() override;

  // Nothing without a loaded on bitmap.
  void draw(CDrawContext* context) override;
  // The view's flag only: the old value holds the level shown, which keeps the meter
  // redrawing until the shown level has reached the value.
  void setDirty(bool dirty = true) override;
  bool attached(CView* parent) override;
  bool removed(CView* parent) override;
  bool isTypeOf(const char* className) const override;

  virtual void setDecreaseStepValue(float step) { decreaseValue = step; }

 protected:
  CBitmap* onBitmap;
  CBitmap* offBitmap;
  std::int32_t nbLed;
  std::int32_t style;
  float decreaseValue = 0.1f;
  bool bUseOffscreen = true;
  CRect rectOn;
  CRect rectOff;
  COffscreenContext* pOScreen = nullptr;
};

}  // namespace VSTGUI
