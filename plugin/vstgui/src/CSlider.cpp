/*
 * A slider whose handle bitmap travels along one axis. Positions are kept relative to the view's
 * top left corner: limits derives the ends of the travel, handlePosition turns the value into a
 * pixel position, and mouse goes the other way from pointer to value. While attached, the control
 * owns an off-screen context in which draw can compose background and handle before copying them
 * over in one go. Keys and wheel are passed to shared stepping helpers.
 */
#include "vstgui/CSlider.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

namespace VSTGUI {

CSlider::CSlider(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t iMinPos, std::int32_t iMaxPos,
                 CBitmap* handle, CBitmap* background, const CPoint& o, std::int32_t s)
    : CControl(rect, l, t, background),
      offset(o),
      rangeHandle(iMaxPos - iMinPos),
      widthControl(rect.width()),
      heightControl(rect.height()),
      style(s) {
  setHandle(handle);
  // iMinPos and iMaxPos use the same coordinates as rect. With rect.left 100, positions 110 and
  // 190 give a minPos of 10 and a travel of 80.
  minPos = horizontal() ? iMinPos - rect.left : iMinPos - rect.top;
  limits();
  setWantsFocus(true);
}

CSlider::CSlider(const CRect& rect, CControlListener* l, std::int32_t t, const CPoint& handleOffset, std::int32_t range,
                 CBitmap* handle, CBitmap* background, const CPoint& o, std::int32_t s)
    : CControl(rect, l, t, background),
      offset(o),
      offsetHandle(handleOffset),
      widthControl(rect.width()),
      heightControl(rect.height()),
      style(s) {
  setHandle(handle);
  // The handle must be set first, as its length is taken off the range: 100 pixels with a handle
  // of 20 leave a travel of 80.
  rangeHandle = range - (horizontal() ? widthOfSlider : heightOfSlider);
  limits();
  setWantsFocus(true);
}

CSlider::~CSlider() {
  if (pOScreen) pOScreen->forget();
  if (pHandle) pHandle->forget();
}

// Must run again after a change to minPos, offsetHandle or rangeHandle, because drawing and
// dragging read only the stored results.
void CSlider::limits() {
  minTmp = minPos + (horizontal() ? offsetHandle.h : offsetHandle.v);
  maxTmp = minTmp + rangeHandle;
}

void CSlider::setOffsetHandle(const CPoint& handleOffset) {
  offsetHandle = handleOffset;
  limits();
  setDirty();
}

void CSlider::setHandle(CBitmap* handle) {
  // The new bitmap is retained before the old one is released, so passing the current handle again
  // cannot drop its last reference.
  if (handle) handle->remember();
  if (pHandle) pHandle->forget();
  pHandle = handle;
  widthOfSlider = pHandle ? pHandle->getWidth() : 1;
  heightOfSlider = pHandle ? pHandle->getHeight() : 1;
  setDirty();
}

bool CSlider::attached(CView* parent) {
  // Releases an earlier off-screen context, so attaching twice does not leak one.
  if (pOScreen) pOScreen->forget();
  pOScreen = new COffscreenContext(pParentFrame, widthControl, heightControl, kColorBlack);
  return CControl::attached(parent);
}

bool CSlider::removed(CView* parent) {
  if (pOScreen) pOScreen->forget();
  pOScreen = nullptr;
  return CControl::removed(parent);
}

std::int32_t CSlider::handlePosition() const {
  // With kLeft or kTop the value grows from the start of the travel, otherwise from its end. For
  // minTmp 10 and a travel of 80, a value of 0.25 gives 30 in the first case and 70 in the second.
  const float shown = (style & (kLeft | kTop)) ? value : 1.f - value;
  auto position = minTmp + static_cast<std::int32_t>(static_cast<float>(rangeHandle) * shown);
  if (position < minTmp) position = minTmp;
  if (position > maxTmp) position = maxTmp;
  return position;
}

void CSlider::draw(CDrawContext* context) {
  // Composed off screen only over a background: without one the off-screen picture
  // would put a black block where nothing is meant to be drawn.
  COffscreenContext* composed = pOScreen && pBackground && pBackground->isLoaded() ? pOScreen : nullptr;
  CDrawContext* target = composed ? static_cast<CDrawContext*>(composed) : context;
  // Off screen the view starts at (0, 0).
  const CPoint origin = composed ? CPoint(0, 0) : CPoint(size.left, size.top);
  CRect area(origin.h, origin.v, origin.h + widthControl, origin.v + heightControl);
  drawBackgroundBlock(*this, target, area, offset);

  if (pHandle) {
    const std::int32_t position = handlePosition();
    CRect handle(0, 0, widthOfSlider, heightOfSlider);
    if (horizontal())
      handle.offset(origin.h + position, origin.v + offsetHandle.v);
    else
      handle.offset(origin.h + offsetHandle.h, origin.v + position);
    if (bDrawTransparentEnabled)
      pHandle->drawTransparent(target, handle);
    else
      pHandle->draw(target, handle);
  }
  // Until this copy, a composed picture exists only off screen.
  if (composed) composed->copyFrom(context, size);
  setDirty(false);
}

void CSlider::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  if (checkDefaultValue(context, buttons)) return;
  if (rangeHandle <= 0) return;  // nothing to travel

  const bool across = horizontal();
  auto along = [&](const CPoint& p) { return across ? p.h - size.left : p.v - size.top; };
  const std::int32_t handleLength = across ? widthOfSlider : heightOfSlider;
  // With free click the handle centres on the pointer. Otherwise grip is how far into the handle
  // the press fell, which keeps the handle from jumping: pressing at 35 on a handle at 30 gives a
  // grip of 5.
  std::int32_t grip = handleLength / 2;
  if (!bFreeClick) {
    const std::int32_t position = handlePosition();
    CRect handle(0, 0, widthOfSlider, heightOfSlider);
    if (across)
      handle.offset(size.left + position, size.top + offsetHandle.v);
    else
      handle.offset(size.left + offsetHandle.h, size.top + position);
    if (!where.isInside(handle)) return;
    // Carrying on with minTmp 10 and a travel of 80, start is 15 and the press at 35 yields 20 /
    // 80 = 0.25, the value already shown.
    grip = along(where) - position;
  }
  // The pointer position at which the value is 0 before any inversion.
  const std::int32_t start = minTmp + grip;
  const bool inverted = (style & (kRight | kBottom)) != 0;
  // Used as a divisor below; the early return for an empty range keeps it above zero.
  const auto travel = static_cast<float>(rangeHandle);
  auto coarse = [&](std::int32_t p) {
    // The result can leave 0 to 1 when the pointer passes either end, so bounceValue is called
    // before the value is reported.
    const float v = static_cast<float>(p - start) / travel;
    return inverted ? 1.f - v : v;
  };

  std::int32_t held = buttons;
  std::int32_t fineAnchor = along(where);
  float fineValue = value;
  beginEdit();
  do {
    const std::int32_t now = context->getMouseButtons();
    if ((now & kShiftKey) != (held & kShiftKey)) {
      // Fine mode starts (or ends) where Shift changed, so the handle does not jump.
      fineAnchor = along(where);
      fineValue = value;
      held = now;
    }
    if (held & kShiftKey) {
      // Movement counts from the anchor and is divided by zoomFactor: at a factor of 10, 8 pixels
      // of an 80 pixel travel change the value by 0.01 instead of 0.1.
      const float moved = static_cast<float>(along(where) - fineAnchor) / travel / zoomFactor;
      value = fineValue + (inverted ? -moved : moved);
    } else {
      value = coarse(along(where));
    }
    bounceValue();
    reportWhenDirty(*this, context);
    // The pointer is read after the value is reported, so the first pass works on the press
    // position and a click without movement still counts.
    getMouseLocation(context, where);
    doIdleStuff();
  } while (context->getMouseButtons() & kLeftButton);
  endEdit();
}

std::int32_t CSlider::onKeyDown(VstKeyCode& keyCode) { return stepByKey(*this, keyCode); }

bool CSlider::onWheel(CDrawContext* context, const CPoint&, float distance) {
  return stepByWheel(*this, context, distance);
}

bool CSlider::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CSlider") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
