#pragma once
// A momentary button: shows its second image while held and always ends at 0.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CKickButton : public CControl {
 public:
  // One image the view's height.
  CKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
              const CPoint& offset = CPoint(0, 0));
  CKickButton(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t heightOfOneImage,
              CBitmap* background, const CPoint& offset = CPoint(0, 0));
  ~CKickButton() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool isTypeOf(const char* className) const override;

 protected:
  CPoint offset;
  std::int32_t heightOfOneImage;
};

}  // namespace VSTGUI
