/*
 * A movie bitmap that can be clicked: hot spots on the view select which image of the strip is
 * shown. mouse calls pick on each pass while the buttons stay as they were, so dragging across the
 * spots changes the image, and the whole press forms one edit.
 */
#include "vstgui/CMovieMap.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

CMovieMap::CMovieMap(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t images, std::int32_t height,
                     CBitmap* background, const CPoint& off)
    : CMovieBitmap(rect, l, t, images, height, background, off) {}

CMovieMap::~CMovieMap() = default;

std::int32_t CMovieMap::getIndex() {
  // Fewer than two images have only the first.
  if (subPixmaps < 2) return 0;
  return static_cast<std::int32_t>(value * static_cast<float>(subPixmaps - 1) + 0.5f);
}

// The inverse of getIndex, clamped to the images present: with 5 images index 3 is stored as 0.75,
// and 0.75 * 4 + 0.5 is cut back to 3.
void CMovieMap::setIndex(std::int32_t index) {
  if (subPixmaps < 2) return;
  if (index < 0) index = 0;
  if (index > subPixmaps - 1) index = subPixmaps - 1;
  setValue(static_cast<float>(index) / static_cast<float>(subPixmaps - 1));
}

// Hot spots are looked up relative to the view's corner. A point on no spot or on a disabled one
// keeps the present image, and an unchanged index returns early, so that resting on a spot does
// not report again on every pass.
void CMovieMap::pick(CDrawContext* context, const CPoint& where) {
  const std::int32_t old = getIndex();
  const HotSpot* spot = hotSpotAt(CPoint(where.h - size.left, where.v - size.top));
  if (!spot || !spot->enabled) return;
  const std::int32_t next = spot->value + valueOffset;
  if (next == old) return;
  setIndex(next);
  if (isDirty() && listener) listener->valueChanged(context, this);
}

void CMovieMap::mouse(CDrawContext* context, CPoint& where, std::int32_t) {
  if (!bMouseEnabled || !context) return;
  const std::int32_t first = context->getMouseButtons();
  if (!(first & kLeftButton)) return;
  beginEdit();
  if (context->getMouseButtons() & (kLeftButton | kMiddleButton | kRightButton)) {
    do {
      pick(context, where);
      getMouseLocation(context, where);
      doIdleStuff();
    } while (context->getMouseButtons() == first);
  } else {
    // Released before the second read: still a click on the hot spot pressed.
    pick(context, where);
  }
  endEdit();
}

}  // namespace VSTGUI
