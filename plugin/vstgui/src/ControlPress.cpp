/*
 * Decides whether a press may act on a control, paints a block of a view's background and passes
 * value changes to the listener, all without state of its own.
 */
#include "ControlPress.h"

#include "vstgui/CBitmap.h"

namespace VSTGUI {

bool acceptPress(CControl& control, CDrawContext* context, std::int32_t& buttons) {
  if (!control.getMouseEnabled()) return false;
  // Without a context, -1 becomes 0 and the press is refused. Buttons given by the caller still
  // count, and the listener's hook then gets a null context.
  if (buttons == -1) buttons = context ? context->getMouseButtons() : 0;
  if ((buttons & kModifierMask) && control.getListener() &&
      control.getListener()->controlModifierClicked(context, &control, buttons) != 0)
    return false;
  return (buttons & kLeftButton) != 0;
}

void drawBackgroundBlock(const CView& view, CDrawContext* context, CRect rect, const CPoint& source) {
  CBitmap* background = view.getBackground();
  if (!background) return;
  if (view.getTransparency())
    background->drawTransparent(context, rect, source);
  else
    background->draw(context, rect, source);
}

void report(CControl& control, CDrawContext* context) {
  if (control.getListener()) control.getListener()->valueChanged(context, &control);
}

void reportWhenDirty(CControl& control, CDrawContext* context) {
  if (control.isDirty()) report(control, context);
}

}  // namespace VSTGUI
