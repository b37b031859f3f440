#include "vstgui/CPushButton.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

CPushButton::CPushButton(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background)
    : CControl(rect, l, t, background) {}

CPushButton::~CPushButton() = default;

void CPushButton::draw(CDrawContext* context) {
  const std::int32_t viewHeight = size.height();
  const std::int32_t bitmapHeight = pBackground ? pBackground->getHeight() : 0;
  const std::int32_t images = pBackground && viewHeight > 0 ? bitmapHeight / viewHeight : 2;
  std::int32_t offset = 0;
  if (active && value != 0.f)
    offset = bitmapHeight - viewHeight * (images - 1);
  else if (!active && images == 3)
    offset = bitmapHeight - viewHeight;
  if (pBackground) {
    if (bTransparencyEnabled)
      pBackground->drawTransparent(context, size, CPoint(0, offset));
    else
      pBackground->draw(context, size, CPoint(0, offset));
  }
  setDirty(false);
}

void CPushButton::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!bMouseEnabled || !active || !context) return;
  // The buttons the frame read at the press, when it passes them: a look of our own may
  // come after a quick click was let go.
  const std::int32_t first = buttons != -1 ? buttons : context->getMouseButtons();
  if (!(first & kLeftButton)) return;
  if (context->getMouseButtons() & (kLeftButton | kMiddleButton | kRightButton)) {
    beginEdit();
    do {
      CRect area;
      getMouseableArea(area);
      const float next = area.pointInside(where) ? 1.f : 0.f;
      if (next != value) {
        value = next;
        setDirty();
      }
      getMouseLocation(context, where);
      doIdleStuff();
    } while (context->getMouseButtons() == first);
    endEdit();
  } else {
    // Pressed and released before this look (a host that reads our events once an idle):
    // still a click when it was pressed on the button.
    CRect area;
    getMouseableArea(area);
    value = area.pointInside(where) ? 1.f : 0.f;
  }
  if (value == 1.f) {
    if (listener) listener->valueChanged(context, this);
    value = 0.f;
  }
}

CPushDownButton::CPushDownButton(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background)
    : CPushButton(rect, l, t, background) {}

CPushDownButton::~CPushDownButton() = default;

void CPushDownButton::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (!bMouseEnabled) return;
  if (buttons == -1 && context) buttons = context->getMouseButtons();
  if (!(buttons & kLeftButton)) return;
  value = 1.f;
  doIdleStuff();
  if (listener) listener->valueChanged(context, this);
}

}  // namespace VSTGUI
