#pragma once
// A slider along the vertical axis; by default with the value 0 at the bottom.
#include <cstdint>

#include "vstgui/CSlider.h"

namespace VSTGUI {

class CVerticalSlider : public CSlider {
 public:
  CVerticalSlider(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t iMinPos,
                  std::int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                  std::int32_t style = kBottom);
  CVerticalSlider(const CRect& size, CControlListener* listener, std::int32_t tag, const CPoint& offsetHandle,
                  std::int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                  std::int32_t style = kBottom);
  ~CVerticalSlider() override;

  bool isTypeOf(const char* className) const override;
};

}  // namespace VSTGUI
