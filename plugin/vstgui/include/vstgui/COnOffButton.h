#pragma once
// A two-state button: the upper half of its bitmap shows off, the lower half on.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class COnOffButton : public CControl {
 public:
  // Style 0 reports a click after the redraw, style 1 before it.
  COnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
               std::int32_t style = 0);
  ~COnOffButton() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool isTypeOf(const char* className) const override;

  virtual std::int32_t getStyle() const { return style; }
  virtual void setStyle(std::int32_t newStyle) { style = newStyle; }

 protected:
  std::int32_t style;
};

}  // namespace VSTGUI
