#include "vstgui/COptionMenu2.h"

#include "vstgui/CBitmap.h"

namespace VSTGUI {

COptionMenu2::COptionMenu2(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                           CBitmap* backgroundWhenClick, std::int32_t s)
    : COptionMenu(rect, l, t, background, backgroundWhenClick, s) {}

COptionMenu2::~COptionMenu2() = default;

void COptionMenu2::draw(CDrawContext* context) {
  if (menuEnabled) {
    COptionMenu::draw(context);
    return;
  }
  if (pBackground) {
    const CPoint bottomImage(0, pBackground->getHeight() - size.height());
    if (bTransparencyEnabled)
      pBackground->drawTransparent(context, size, bottomImage);
    else
      pBackground->draw(context, size, bottomImage);
  }
  setDirty(false);
}

void COptionMenu2::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!bMouseEnabled || !menuEnabled) return;
  // The buttons the frame read at the press, when it passes them: a press released before
  // a second look (a host that reads our events once an idle) still opens the menu.
  COptionMenu::mouse(context, where, buttons);
}

}  // namespace VSTGUI
