/*
 * Plays a strip of images that a click opens and another click closes. The value is not a 0 to 1
 * level but the pixel offset into the strip, moved one image at a time by nextPixmap and
 * previousPixmap and added to the vertical offset when drawing.
 */
#include "vstgui/CAutoAnimation.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

// The view's height serves as the image height; a null bitmap or zero height yields 0 images and
// avoids the division.
CAutoAnimation::CAutoAnimation(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                               const CPoint& o)
    : CAutoAnimation(rect, l, t, background && rect.height() > 0 ? background->getHeight() / rect.height() : 0,
                     rect.height(), background, o) {}

CAutoAnimation::CAutoAnimation(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t images,
                               std::int32_t imageHeight, CBitmap* background, const CPoint& o)
    : CControl(rect, l, t, background),
      offset(o),
      subPixmaps(images),
      heightOfOneImage(imageHeight),
      totalHeightOfBitmap(images * imageHeight) {}

CAutoAnimation::~CAutoAnimation() = default;

void CAutoAnimation::draw(CDrawContext* context) {
  // While closed nothing is painted, yet the dirty state is still cleared below.
  if (bWindowOpened)
    drawBackgroundBlock(*this, context, size, CPoint(offset.h, offset.v + static_cast<std::int32_t>(value)));
  setDirty(false);
}

void CAutoAnimation::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  // Both opening and closing rewind the strip to its start; the explicit report follows only on
  // opening.
  value = 0.f;
  if (bWindowOpened) {
    setDirty();
    closeWindow();
  } else {
    openWindow();
    setDirty();
    report(*this, context);
  }
}

// Stepping forward goes back to the first image once the value reaches the last image's
// start; stepping back from the first lands one pixel above the last image's start.
void CAutoAnimation::nextPixmap() {
  // With 4 images of 50 pixels the offsets go 0, 50, 100; the next step reaches 150, which is 200
  // - 50, and becomes 0.
  value += static_cast<float>(heightOfOneImage);
  if (value >= static_cast<float>(totalHeightOfBitmap - heightOfOneImage)) value = 0.f;
}

void CAutoAnimation::previousPixmap() {
  value -= static_cast<float>(heightOfOneImage);
  if (value < 0.f) value = static_cast<float>(totalHeightOfBitmap - heightOfOneImage - 1);
}

bool CAutoAnimation::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CAutoAnimation") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
