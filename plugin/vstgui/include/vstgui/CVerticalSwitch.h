#pragma once
// A switch of several positions, picked by where the pointer is along the view; its
// images lie top to bottom in one bitmap.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CVerticalSwitch : public CControl {
 public:
  // Images the view's height; one position per image the bitmap holds.
  CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                  const CPoint& offset = CPoint(0, 0));
  CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                  std::int32_t heightOfOneImage, std::int32_t iMaxPositions, CBitmap* background,
                  const CPoint& offset = CPoint(0, 0));
  ~CVerticalSwitch() override;

  void draw(CDrawContext* context) override;
  // A control-click restores the default; otherwise the value follows the pointer.
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool isTypeOf(const char* className) const override;

 protected:
  CPoint offset;
  std::int32_t subPixmaps;
  std::int32_t heightOfOneImage;
  std::int32_t iMaxPositions;
};

}  // namespace VSTGUI
