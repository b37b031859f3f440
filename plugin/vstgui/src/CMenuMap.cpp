/*
 * A popup menu made of pictures, whose entries are hot spots on the background and whose value is
 * the chosen index scaled to 0 to 1. popup places the map in the frame as the modal view, a press
 * then tracks the hot spots inside mouse, and the end of that press closes it again. The listener
 * hears of a choice once, after the buttons change, and only if the index differs from the one at
 * the start.
 */
#include "vstgui/CMenuMap.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

CMenuMap::CMenuMap(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t entries, CBitmap* background,
                   CBitmap* highlightBitmap)
    : CControl(rect, l, t, background), nbEntries(entries), highlight(highlightBitmap) {
  if (highlight) highlight->remember();
}

CMenuMap::~CMenuMap() {
  if (highlight) highlight->forget();
}

void CMenuMap::draw(CDrawContext* context) {
  auto paint = [&](CBitmap* bitmap, CRect& rect, const CPoint& from) {
    if (bTransparencyEnabled)
      bitmap->drawTransparent(context, rect, from);
    else
      bitmap->draw(context, rect, from);
  };
  if (pBackground) paint(pBackground, size, CPoint(0, 0));
  const HotSpot* spot = hotSpotWithValue(getIndex());
  if (spot && highlight) {
    CRect rect(spot->rect);
    rect.offset(size.left, size.top);
    // The highlight bitmap has the layout of the whole map: the piece drawn is read from the same
    // place that the hot spot has in the view.
    paint(highlight, rect, CPoint(spot->rect.left, spot->rect.top));
  }
  setDirty(false);
}

// Claims points outside the map as well, so that a press there can reach mouse and close the
// popup.
bool CMenuMap::hitTest(const CPoint&, std::int32_t) { return true; }

std::int32_t CMenuMap::getIndex() {
  if (nbEntries < 2) return 0;
  return static_cast<std::int32_t>(value * static_cast<float>(nbEntries - 1) + 0.5f);
}

// Clamps the index and stores it as a fraction: with 5 entries index 2 becomes 0.5, which getIndex
// reads back as 0.5 * 4 + 0.5, cut to 2. With fewer than two entries there is nothing to divide
// by.
void CMenuMap::setIndex(std::int32_t index) {
  if (nbEntries < 2) return;
  if (index < 0) index = 0;
  if (index > nbEntries - 1) index = nbEntries - 1;
  setValue(static_cast<float>(index) / static_cast<float>(nbEntries - 1));
}

void CMenuMap::popup(CFrame* frame, const CPoint* where) {
  if (!frame) return;
  if (where) {
    CRect rect(where->h, where->v, where->h + size.width(), where->v + size.height());
    // Shifts the map so that the corner of the current entry, not that of the map, lies at the
    // given point.
    if (const HotSpot* spot = hotSpotWithValue(getIndex())) rect.offset(-spot->rect.left, -spot->rect.top);
    setViewSize(rect);
  }
  frame->addView(this);
  frame->setModalView(this);
  frame->drawView(this);
}

void CMenuMap::closePopup() {
  CFrame* frame = pParentFrame;
  if (!frame) return;
  frame->removeView(this, false);
  frame->setModalView(nullptr);
  frame->setDirty();
}

void CMenuMap::mouse(CDrawContext* context, CPoint& where, std::int32_t) {
  if (!bMouseEnabled) return;
  // Popping down drops the frame's references; keep this alive until the press ends.
  remember();
  const std::int32_t first = context ? context->getMouseButtons() : 0;
  if ((first & kLeftButton) && (context->getMouseButtons() & kLeftButton)) {
    const std::int32_t start = getIndex();
    std::int32_t current = start;
    do {
      if (size.pointInside(where)) {
        const HotSpot* spot = hotSpotAt(CPoint(where.h - size.left, where.v - size.top));
        if (spot && spot->value != current) {
          current = spot->value;
          setIndex(current);
        }
      } else if (current != start) {
        // Leaving the map takes back the tentative choice, so letting go outside changes nothing.
        current = start;
        setIndex(start);
      }
      getMouseLocation(context, where);
      doIdleStuff();
    } while (context->getMouseButtons() == first);
    if (current != start && listener) listener->valueChanged(context, this);
  }
  closePopup();
  forget();
}

}  // namespace VSTGUI
