#pragma once
// A knob shown as one of many images stacked top to bottom in its background.
#include <cstdint>

#include "vstgui/CKnob.h"

namespace VSTGUI {

class CAnimKnob : public CKnob {
 public:
  // Images the view's height; as many as the bitmap holds.
  CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
            const CPoint& offset = CPoint(0, 0));
  CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
            std::int32_t heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
  ~CAnimKnob() override;

  void draw(CDrawContext* context) override;
  // Not dirty while the value would show the handle where it was last drawn.
  bool isDirty() const override;
  bool isTypeOf(const char* className) const override;

  // With the inverse flag the last image stands for 0 and the first for 1.
  void setInverseBitmap(bool inverse) { bInverseBitmap = inverse; }

 protected:
  std::int16_t subPixmaps;
  std::int32_t heightOfOneImage;
  bool bInverseBitmap = false;
  CPoint lastDrawnPoint;
};

}  // namespace VSTGUI
