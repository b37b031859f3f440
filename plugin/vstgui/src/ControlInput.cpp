/*
 * Turns presses, pointer drags, wheel moves and arrow keys into value changes on a control and
 * tells its listener. Wheel and keys meet in step(), while trackSwitchBands() runs its own loop
 * until the buttons change. In both, isDirty() decides whether a new value is reported, and the
 * report goes out between beginEdit() and endEdit().
 */
#include "ControlInput.h"

#include "vstgui/CBitmap.h"

namespace VSTGUI {

bool acceptPress(CControl& control, CDrawContext* context, std::int32_t& buttons) {
  // Presses always come with the context the controls track the pointer through.
  if (!control.getMouseEnabled() || !context) return false;
  // Written back through the reference, so the caller goes on with the real buttons instead of -1.
  if (buttons == -1) buttons = context->getMouseButtons();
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

namespace {
void step(CControl& control, CDrawContext* context, float amount) {
  // The bounce has to come before the dirty check: a step past the end of the range that lands on
  // the value already shown then opens no bracket and reports nothing.
  control.setValue(control.getValue() + amount);
  control.bounceValue();
  if (!control.isDirty()) return;
  control.beginEdit();
  report(control, context);
  control.endEdit();
}
}  // namespace

void trackSwitchBands(CControl& control, CDrawContext* context, CPoint& where, std::int32_t buttons,
                      std::int32_t positions, std::int32_t extent, bool horizontal) {
  const float band = positions > 0 ? static_cast<float>(extent) / static_cast<float>(positions) : 0.f;
  // A single position would also make the division by positions - 1 below a division by zero.
  if (positions < 2 || band <= 0.f) return;
  CRect area;
  control.getViewSize(area);
  control.beginEdit();
  // The body runs once even if the buttons are already up. The exact comparison at the end also
  // stops the loop when a further button or modifier changes.
  do {
    const auto offset = horizontal ? where.h - area.left : where.v - area.top;
    // Four positions over 40 pixels give bands of 10: offset 25 falls in band 2 and sets 2/3,
    // while offset -10 gives -1/3, which is raised to 0.
    const auto position = static_cast<std::int32_t>(static_cast<float>(offset) / band);
    float value = static_cast<float>(position) / static_cast<float>(positions - 1);
    if (value > 1.f)
      value = 1.f;
    else if (value < 0.f)
      value = 0.f;
    control.setValue(value);
    reportWhenDirty(control, context);
    control.getMouseLocation(context, where);
    control.doIdleStuff();
  } while (context->getMouseButtons() == buttons);
  control.endEdit();
}

bool stepByWheel(CControl& control, CDrawContext* context, float distance) {
  if (!control.getMouseEnabled()) return false;
  float amount = control.getWheelInc() * distance;
  if (context && (context->getMouseButtons() & kShiftKey)) amount *= 0.1f;
  step(control, context, amount);
  return true;
}

std::int32_t stepByKey(CControl& control, const VstKeyCode& key) {
  float direction = 0.f;
  switch (key.virt) {
    case VKEY_LEFT:
    case VKEY_DOWN:
      direction = -1.f;
      break;
    case VKEY_UP:
    case VKEY_RIGHT:
      direction = 1.f;
      break;
    default:
      return -1;
  }
  float amount = control.getWheelInc() * direction;
  if (key.modifier & MODIFIER_SHIFT) amount *= 0.1f;
  // A key press brings no context, so the listener gets a null one.
  step(control, nullptr, amount);
  return 1;
}

}  // namespace VSTGUI
