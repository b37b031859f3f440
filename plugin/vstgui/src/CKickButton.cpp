/*
 * A momentary button drawn from two images stacked in one bitmap, the lower one for any value but
 * zero. A press is followed inside mouse until the left button is up, and the value then returns
 * to 0, so that a press and its end are reported within one edit.
 */
#include "vstgui/CKickButton.h"

#include <cstring>

#include "ControlInput.h"

namespace VSTGUI {

CKickButton::CKickButton(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background, const CPoint& o)
    : CKickButton(rect, l, t, rect.height(), background, o) {}

CKickButton::CKickButton(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t imageHeight,
                         CBitmap* background, const CPoint& o)
    : CControl(rect, l, t, background), offset(o), heightOfOneImage(imageHeight) {}

CKickButton::~CKickButton() = default;

void CKickButton::draw(CDrawContext* context) {
  bounceValue();
  CPoint source = offset;
  if (value != 0.f) source.v += heightOfOneImage;
  drawBackgroundBlock(*this, context, size, source);
  setDirty(false);
}

void CKickButton::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  const float entryValue = value;
  const float pressedValue = entryValue == 0.f ? 1.f : 0.f;
  beginEdit();
  // The button may already be up at this read; the other branch then reports the press once, so
  // that a quick click is not lost.
  if (context->getMouseButtons() == kLeftButton) {
    do {
      value = where.isInside(size) ? pressedValue : entryValue;
      reportWhenDirty(*this, context);
      getMouseLocation(context, where);
      doIdleStuff();
    } while (context->getMouseButtons() == kLeftButton);
  } else {
    value = value == 0.f ? 1.f : 0.f;
    report(*this, context);
  }
  // Back to 0 wherever the pointer was let go, and reported before the edit ends.
  value = 0.f;
  report(*this, context);
  endEdit();
}

bool CKickButton::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CKickButton") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
