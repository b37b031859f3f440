/*
 * Toggles a picture shown over the frame: a press flips value between 0 and 1, and opening hands a
 * CSplashScreenView to the frame as its modal view. That view paints through drawPicture and calls
 * unSplash on a click, which sets value back to 0 and reports the change.
 */
#include "vstgui/CSplashScreen.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/CSplashScreenView.h"

namespace VSTGUI {

CSplashScreen::CSplashScreen(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                             const CRect& display, const CPoint& o)
    : CControl(rect, l, t, background), toDisplay(display), offset(o) {}

CSplashScreen::~CSplashScreen() = default;

void CSplashScreen::drawPicture(CDrawContext* context, CRect rect) {
  if (!pBackground) return;
  if (!bTransparencyEnabled)
    pBackground->draw(context, rect, offset);
  else if (bitmapTransparency != 0)
    pBackground->drawAlphaBlend(context, rect, offset, bitmapTransparency);
  else
    pBackground->drawTransparent(context, rect, offset);
}

void CSplashScreen::draw(CDrawContext* context) {
  if (value != 0.f) drawPicture(context, toDisplay);
  setDirty(false);
}

bool CSplashScreen::hitTest(const CPoint& where, std::int32_t buttons) {
  return CControl::hitTest(where, buttons) && (buttons & kLeftButton) != 0;
}

void CSplashScreen::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  value = value == 0.f ? 1.f : 0.f;
  if (value == 1.f) {
    // The view keeps its first reference until it closes itself; if no frame takes it, forget
    // drops that reference here.
    auto* view = new CSplashScreenView(toDisplay, this);
    if (pParentFrame && pParentFrame->setModalView(view))
      report(*this, context);
    else
      view->forget();
  }
  setDirty();
}

void CSplashScreen::unSplash(CDrawContext* context) {
  setDirty();
  // Only the change from 1 to 0 is reported, so a second call stays silent.
  if (value == 0.f) return;
  value = 0.f;
  report(*this, context);
}

void CSplashScreen::setBitmapTransparency(unsigned char alpha) {
  // Alpha 255 turns transparency off and takes the plain draw, 1 to 254 blend, and 0 ends in
  // drawTransparent.
  bitmapTransparency = alpha;
  setTransparency(alpha != 255);
}

bool CSplashScreen::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CSplashScreen") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
