/*
 * Modal view that paints its splash control's picture and, on a left click, closes the control,
 * ends the frame's modal state and drops its own reference.
 */
#include "vstgui/CSplashScreenView.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/CSplashScreen.h"

namespace VSTGUI {

CSplashScreenView::CSplashScreenView(const CRect& rect, CSplashScreen* splash) : CView(rect), splashScreen(splash) {}

CSplashScreenView::~CSplashScreenView() = default;

void CSplashScreenView::draw(CDrawContext* context) {
  if (splashScreen) splashScreen->drawPicture(context, size);
  setDirty(false);
}

void CSplashScreenView::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (buttons == -1) buttons = context ? context->getMouseButtons() : 0;
  if (!(buttons & kLeftButton)) return;
  if (splashScreen) splashScreen->unSplash(context);
  if (CFrame* frame = pParentFrame) {
    frame->setDirty();
    frame->setModalView(nullptr);
  }
  // May destroy this view, so no member can be touched afterwards.
  forget();
}

}  // namespace VSTGUI
