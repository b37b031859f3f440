/*
 * Gives controls a value with limits, a default and a change test, and passes edits to the frame
 * and the listener. A control is dirty while its value differs from oldValue or the view's flag is
 * set.
 */
#include "vstgui/CControl.h"

#include <cstring>

#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "win/input.h"

namespace VSTGUI {

CControl::CControl(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background)
    : CView(rect), listener(l), tag(t) {
  const auto doubleClick = static_cast<std::int32_t>(win::GetDoubleClickTime());
  // The double-click window in milliseconds, at least 250.
  delta = doubleClick < 250 ? 250 : doubleClick;
  setTransparency(false);
  setMouseEnabled(true);
  setBackground(background);
}

CControl::~CControl() = default;

bool CControl::isDirty() const { return oldValue != value || CView::isDirty(); }

void CControl::setDirty(bool dirty) {
  CView::setDirty(dirty);
  // Picks an old value that must differ: 0.5 gets -1, while -1 itself gets 0.
  if (dirty)
    oldValue = value != -1.f ? -1.f : 0.f;
  else
    oldValue = value;
}

bool CControl::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CControl") == 0) return true;
  return CView::isTypeOf(className);
}

void CControl::doIdleStuff() {
  if (pParentFrame) pParentFrame->doIdleStuff();
}

void CControl::beginEdit() {
  if (!pParentFrame) return;
  pParentFrame->setFocusView(this);
  pParentFrame->beginEdit(tag);
}

void CControl::endEdit() {
  if (pParentFrame) pParentFrame->endEdit(tag);
}

void CControl::copyBackOffset() { backOffset = CPoint(size.left, size.top); }

void CControl::bounceValue() {
  if (value > vmax)
    value = vmax;
  else if (value < vmin)
    value = vmin;
}

bool CControl::checkDefaultValue(CDrawContext* context, std::int32_t buttons) {
  // An exact match, so an added Shift or Alt makes it fail.
  if (buttons != (kLeftButton | kControlKey)) return false;
  beginEdit();
  value = defaultValue;
  // Reported between beginEdit and endEdit, and only if the reset changed something or the control
  // was already dirty.
  if (isDirty() && listener) listener->valueChanged(context, this);
  endEdit();
  return true;
}

bool CControl::isDoubleClick() {
  const auto ticks = static_cast<std::int32_t>(pParentFrame ? pParentFrame->getTicks() : 0);
  if (lastTicks <= 0) {
    lastTicks = ticks;
    return false;
  }
  // With delta 500, a click at 10000 and one at 10300 make a pair, as 10500 > 10300. Clearing
  // lastTicks makes a third click start a new pair.
  if (lastTicks + delta > ticks) {
    lastTicks = 0;
    return true;
  }
  lastTicks = ticks;
  return false;
}

}  // namespace VSTGUI
