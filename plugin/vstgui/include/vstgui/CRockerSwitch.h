#pragma once
// A rocker: -1 while one half is held, +1 for the other half, back to 0 on release. Its
// three images lie top to bottom for -1, 0 and +1.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CRockerSwitch : public CControl {
 public:
  // Style bit 1: the halves are left and right; otherwise top and bottom.
  CRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                const CPoint& offset, std::int32_t style);
  CRockerSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t heightOfOneImage,
                CBitmap* background, const CPoint& offset, std::int32_t style);
  ~CRockerSwitch() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  bool isTypeOf(const char* className) const override;

 protected:
  CPoint offset;
  std::int32_t heightOfOneImage;
  std::int32_t style;
};

}  // namespace VSTGUI
