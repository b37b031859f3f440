/*
 * A switch that springs back: it reports -1 or 1 while one half is pressed, and 0 once released. A
 * wheel step goes through the same sequence at once. In both cases the reports sit between
 * beginEdit and endEdit, and draw picks one of three stacked pictures from the value.
 */
#include "vstgui/CRockerSwitch.h"

#include <cstring>

#include "ControlInput.h"

namespace VSTGUI {

CRockerSwitch::CRockerSwitch(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                             const CPoint& o, std::int32_t s)
    : CRockerSwitch(rect, l, t, rect.width(), background, o, s) {}

CRockerSwitch::CRockerSwitch(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t imageHeight,
                             CBitmap* background, const CPoint& o, std::int32_t s)
    : CControl(rect, l, t, background), offset(o), heightOfOneImage(imageHeight), style(s) {}

CRockerSwitch::~CRockerSwitch() = default;

void CRockerSwitch::draw(CDrawContext* context) {
  // The pictures are stacked as -1, 0, 1. With an image height of 20 they are read at 0, 20 and 40
  // below the offset.
  CPoint source = offset;
  if (value == 1.f)
    source.v += 2 * heightOfOneImage;
  else if (value == 0.f)
    source.v += heightOfOneImage;
  drawBackgroundBlock(*this, context, size, source);
  setDirty(false);
}

void CRockerSwitch::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  // Dragging off the view brings this value back, and returning to it presses the half under the
  // pointer again.
  const float entryValue = value;
  const bool horizontal = (style & 1) != 0;
  beginEdit();
  do {
    if (!where.isInside(size))
      value = entryValue;
    else if (horizontal)
      value = where.h < size.left + size.width() / 2 ? -1.f : 1.f;
    else
      value = where.v < size.top + size.height() / 2 ? -1.f : 1.f;
    reportWhenDirty(*this, context);
    getMouseLocation(context, where);
    doIdleStuff();
  } while (context->getMouseButtons() != 0);
  // The return to 0 is reported before endEdit, so it belongs to the same edit as the press.
  value = 0.f;
  report(*this, context);
  endEdit();
}

bool CRockerSwitch::onWheel(CDrawContext* context, const CPoint&, float distance) {
  if (!bMouseEnabled) return false;
  beginEdit();
  // A positive distance acts like a press on the upper or left half.
  value = distance > 0.f ? -1.f : 1.f;
  reportWhenDirty(*this, context);
  value = 0.f;
  report(*this, context);
  endEdit();
  return true;
}

bool CRockerSwitch::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CRockerSwitch") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
