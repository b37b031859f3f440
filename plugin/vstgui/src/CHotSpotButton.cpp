/*
 * A click area that paints nothing and reports left presses inside its rectangle to the listener
 * without changing its own value.
 */
#include "vstgui/CHotSpotButton.h"

#include "vstgui/CDrawContext.h"

namespace VSTGUI {

CHotSpotButton::CHotSpotButton(const CRect& rect, CControlListener* l, std::int32_t t) : CControl(rect, l, t) {}

CHotSpotButton::~CHotSpotButton() = default;

void CHotSpotButton::draw(CDrawContext*) {}

void CHotSpotButton::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!bMouseEnabled || !listener || !context) return;
  if (buttons == -1) buttons = context->getMouseButtons();
  if (!(buttons & kLeftButton)) return;
  if (waitForRelease) {
    while (context->getMouseButtons() == buttons) doIdleStuff();
  }
  // Read again after the wait, so letting go outside the rectangle reports nothing.
  getMouseLocation(context, where);
  if (size.pointInside(where)) listener->valueChanged(context, this);
}

}  // namespace VSTGUI
