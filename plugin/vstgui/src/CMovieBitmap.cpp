/*
 * Shows one image out of a vertical strip, picked by the value; it takes no mouse input of its own
 * here. The shorter constructor derives the number of images from the bitmap's height and the
 * view's.
 */
#include "vstgui/CMovieBitmap.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

namespace {
// A bitmap 300 high with images of 60 gives 5; a missing bitmap or a height of zero gives 0
// instead of a division by zero.
std::int32_t imagesIn(const CBitmap* bitmap, std::int32_t imageHeight) {
  return bitmap && imageHeight > 0 ? bitmap->getHeight() / imageHeight : 0;
}
}  // namespace

CMovieBitmap::CMovieBitmap(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background, const CPoint& o)
    : CMovieBitmap(rect, l, t, imagesIn(background, rect.height()), rect.height(), background, o) {}

CMovieBitmap::CMovieBitmap(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t images,
                           std::int32_t imageHeight, CBitmap* background, const CPoint& o)
    : CControl(rect, l, t, background), offset(o), subPixmaps(images), heightOfOneImage(imageHeight) {}

CMovieBitmap::~CMovieBitmap() = default;

void CMovieBitmap::draw(CDrawContext* context) {
  if (value > 1.f) value = 1.f;
  // The value is rounded to the nearest image: with 5 images of height 60, 0.5 gives 4 * 0.5 + 0.5
  // = 2.5, cut to image 2, which starts 120 below the offset. Values of 0 or less show the first
  // image.
  CPoint source = offset;
  if (value > 0.f)
    source.v += heightOfOneImage * static_cast<std::int32_t>(static_cast<float>(subPixmaps - 1) * value + 0.5f);
  drawBackgroundBlock(*this, context, size, source);
  setDirty(false);
}

bool CMovieBitmap::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CMovieBitmap") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
