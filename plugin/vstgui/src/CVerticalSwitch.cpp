/*
 * Shows one of several images stacked in a bitmap, picked by a value from 0 to 1. The constructors
 * set the number of positions, draw turns value into an image index, and mouse leaves the choice
 * of a position to trackSwitchBands.
 */
#include "vstgui/CVerticalSwitch.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

namespace {
std::int32_t imagesDown(const CBitmap* bitmap, std::int32_t imageHeight) {
  // A missing bitmap or a zero height gives 0 images instead of a division by zero.
  return bitmap && imageHeight > 0 ? bitmap->getHeight() / imageHeight : 0;
}
}  // namespace

// Derives the layout from the control's height: a bitmap 120 high on a control 30 high gives 4
// images and 4 positions.
CVerticalSwitch::CVerticalSwitch(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                                 const CPoint& o)
    : CVerticalSwitch(rect, l, t, imagesDown(background, rect.height()), rect.height(),
                      imagesDown(background, rect.height()), background, o) {}

CVerticalSwitch::CVerticalSwitch(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t images,
                                 std::int32_t imageHeight, std::int32_t positions, CBitmap* background, const CPoint& o)
    : CControl(rect, l, t, background),
      offset(o),
      subPixmaps(images),
      heightOfOneImage(imageHeight),
      iMaxPositions(positions) {
  setDefaultValue(0.f);
}

CVerticalSwitch::~CVerticalSwitch() = default;

void CVerticalSwitch::draw(CDrawContext* context) {
  // Adding 0.5 rounds to the nearest image: with 4 positions, 0.6 gives 2.3, cut to 2.
  const auto image = static_cast<std::int32_t>(static_cast<float>(iMaxPositions - 1) * value + 0.5f);
  drawBackgroundBlock(*this, context, size, CPoint(offset.h, offset.v + image * heightOfOneImage));
  setDirty(false);
}

void CVerticalSwitch::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  if (checkDefaultValue(context, buttons)) return;
  trackSwitchBands(*this, context, where, buttons, iMaxPositions, heightOfOneImage, false);
}

bool CVerticalSwitch::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CVerticalSwitch") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
