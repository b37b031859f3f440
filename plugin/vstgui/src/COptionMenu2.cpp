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

void COptionMenu2::mouse(CDrawContext* context, CPoint& where, std::int32_t) {
  if (!bMouseEnabled || !menuEnabled) return;
  COptionMenu::mouse(context, where, -1);
}

}  // namespace VSTGUI
