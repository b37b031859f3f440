/*
 * A two-state button that keeps its new value after the press, with the image for any value but
 * zero lying one image height down in the bitmap. mouse previews the toggled value while the
 * pointer is inside, and buttonState follows the value whenever the button is drawn or a press
 * ends.
 */
#include "vstgui/CMovieButton.h"

#include <cstring>

#include "ControlInput.h"

namespace VSTGUI {

CMovieButton::CMovieButton(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background, const CPoint& o)
    : CMovieButton(rect, l, t, rect.height(), background, o) {}

CMovieButton::CMovieButton(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t imageHeight,
                           CBitmap* background, const CPoint& o)
    : CControl(rect, l, t, background), offset(o), heightOfOneImage(imageHeight), buttonState(value) {}

CMovieButton::~CMovieButton() = default;

void CMovieButton::draw(CDrawContext* context) {
  bounceValue();
  drawBackgroundBlock(*this, context, size, CPoint(0, value != 0.f ? heightOfOneImage : 0));
  buttonState = value;
  setDirty(false);
}

void CMovieButton::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  const float entryValue = value;
  // Fixed before the loop, so that moving in and out switches between the same two values instead
  // of toggling again on each pass.
  const float toggledValue = entryValue == 0.f ? 1.f : 0.f;
  beginEdit();
  if (context->getMouseButtons() == buttons) {
    do {
      value = where.isInside(size) ? toggledValue : entryValue;
      reportWhenDirty(*this, context);
      getMouseLocation(context, where);
      doIdleStuff();
    } while (context->getMouseButtons() == buttons);
  } else {
    // The buttons changed before the loop could start: the click still toggles once, wherever the
    // pointer is now.
    value = toggledValue;
    report(*this, context);
  }
  buttonState = value;
  endEdit();
}

bool CMovieButton::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CMovieButton") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
