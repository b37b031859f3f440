#include "vstgui/CHorizontalSwitch.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

namespace {
std::int32_t imagesAcross(const CBitmap* bitmap, std::int32_t imageWidth) {
  return bitmap && imageWidth > 0 ? bitmap->getWidth() / imageWidth : 0;
}
}  // namespace

CHorizontalSwitch::CHorizontalSwitch(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                                     const CPoint& o)
    : CHorizontalSwitch(rect, l, t, imagesAcross(background, rect.width()), rect.width(),
                        imagesAcross(background, rect.width()), background, o) {}

CHorizontalSwitch::CHorizontalSwitch(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t images,
                                     std::int32_t width, std::int32_t positions, CBitmap* background, const CPoint& o)
    : CControl(rect, l, t, background), offset(o), subPixmaps(images), imageSize(width), iMaxPositions(positions) {}

CHorizontalSwitch::~CHorizontalSwitch() = default;

void CHorizontalSwitch::draw(CDrawContext* context) {
  const auto image = static_cast<std::int32_t>(static_cast<float>(iMaxPositions - 1) * value + 0.5f);
  drawBackgroundBlock(*this, context, size, CPoint(offset.h + image * imageSize, offset.v));
  setDirty(false);
}

void CHorizontalSwitch::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  if (checkDefaultValue(context, buttons)) return;
  // The bands divide one image's width, as the vertical switch divides one image's
  // height (the whole bitmap is as wide as all positions together, so its width would
  // put every point of the view in the first band).
  trackSwitchBands(*this, context, where, buttons, iMaxPositions, imageSize, true);
}

bool CHorizontalSwitch::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CHorizontalSwitch") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
