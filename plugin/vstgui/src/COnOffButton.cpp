/*
 * A switch that flips between 0 and 1 at the moment of the press, without following the pointer.
 * The bitmap holds the off image in its upper half and the on image in its lower half.
 */
#include "vstgui/COnOffButton.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

COnOffButton::COnOffButton(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background, std::int32_t s)
    : CControl(rect, l, t, background), style(s) {}

COnOffButton::~COnOffButton() = default;

void COnOffButton::draw(CDrawContext* context) {
  const std::int32_t top = value != 0.f && pBackground ? pBackground->getHeight() / 2 : 0;
  drawBackgroundBlock(*this, context, size, CPoint(0, top));
  setDirty(false);
}

void COnOffButton::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  value = static_cast<std::int32_t>(value) == 0 ? 1.f : 0.f;
  // The style decides whether the idle work runs before or after the listener is told; the value
  // has changed already in both cases.
  const bool reportFirst = style == 1;
  if (!reportFirst) doIdleStuff();
  beginEdit();
  report(*this, context);
  endEdit();
  if (reportFirst) doIdleStuff();
}

bool COnOffButton::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "COnOffButton") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
