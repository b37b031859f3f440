/*
 * A rotary control that turns its value into an angle for drawing and a pointer position back into
 * a value while dragging. The coefficients from compute describe value = aCoef * angle + bCoef,
 * which valueToPoint inverts, while valueFromPoint works from the angles themselves. A press stays
 * inside mouse until the left button is up and follows either a straight or a circular drag.
 * Angles are in radians, anticlockwise from the right, so the negative default range makes values
 * rise clockwise.
 */
#include "vstgui/CKnob.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The frame's knob mode that makes knobs follow straight drags.
constexpr std::int32_t kLinearMode = 2;
// Pixels of straight dragging that cover the whole value range.
constexpr float kLinearTravel = 200.f;

// Distance kept between the handle's centre and the knob's edge: half the handle's width plus a
// margin. A width of 10 gives 5 + 2.5 = 7.5, cut to 7; without a bitmap the drawn line ends 3
// pixels inside.
std::int32_t insetFor(const CBitmap* handle) {
  return handle ? static_cast<std::int32_t>(static_cast<float>(handle->getWidth()) / 2.f + 2.5f) : 3;
}

}  // namespace

CKnob::CKnob(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background, CBitmap* handle,
             const CPoint& o)
    : CControl(rect, l, t, background),
      offset(o),
      pHandle(handle),
      inset(insetFor(handle)),
      startAngle(3.9269907f),
      rangeAngle(-4.712389f),
      radius(static_cast<float>(rect.width()) / 2.f) {
  if (pHandle) pHandle->remember();
  setWantsFocus(true);
  compute();
}

CKnob::~CKnob() {
  if (pHandle) pHandle->forget();
}

// Must run after every change of the angles, as both setters do. With a range of 0 to 1 and the
// default angles, aCoef is about -0.212 and bCoef about 0.833, so value 0 lies at 3.927 and value
// 1 at -0.785. halfAngle is half of the gap that the range leaves open.
void CKnob::compute() {
  aCoef = rangeAngle != 0.f ? (vmax - vmin) / rangeAngle : 0.f;
  bCoef = vmin - aCoef * startAngle;
  halfAngle = static_cast<float>((kTwoPi - std::fabs(rangeAngle)) / 2.0);
  setDirty();
}

void CKnob::setStartAngle(float angle) {
  startAngle = angle;
  compute();
}

void CKnob::setRangeAngle(float angle) {
  rangeAngle = angle;
  compute();
}

void CKnob::setColorShadowHandle(CColor colour) {
  colorShadowHandle = colour;
  setDirty();
}

void CKnob::setColorHandle(CColor colour) {
  colorHandle = colour;
  setDirty();
}

void CKnob::setHandleBitmap(CBitmap* bitmap) {
  // Remembered before the old one is forgotten: they may be the same bitmap.
  if (bitmap) bitmap->remember();
  if (pHandle) pHandle->forget();
  pHandle = bitmap;
  inset = insetFor(pHandle);
  setDirty();
}

// Gives a point relative to the view's corner. With radius 20, inset 3 and a value in the middle
// of the default range, the angle is 1.571 and the point (20, 3), straight above the centre. A
// zero aCoef cannot be divided by, so the handle then rests at the start angle.
void CKnob::valueToPoint(CPoint& point) const {
  const double angle = aCoef != 0.f ? (value - bCoef) / aCoef : startAngle;
  const double reach = radius - static_cast<float>(inset);
  point.h = static_cast<std::int32_t>(radius + std::cos(angle) * reach + 0.5);
  point.v = static_cast<std::int32_t>(radius - std::sin(angle) * reach + 0.5);
}

float CKnob::valueFromPoint(CPoint& point) const {
  double angle = std::atan2(radius - static_cast<float>(point.v), static_cast<float>(point.h) - radius);
  if (angle < 0.0) angle += kTwoPi;
  double travelled = angle - startAngle;
  bool inRange, nearStart;
  if (rangeAngle < 0.f) {
    while (travelled > 0.0) travelled -= kTwoPi;
    while (travelled <= -kTwoPi) travelled += kTwoPi;
    inRange = travelled >= rangeAngle;
    nearStart = travelled < rangeAngle - halfAngle;
  } else {
    while (travelled < 0.0) travelled += kTwoPi;
    while (travelled >= kTwoPi) travelled -= kTwoPi;
    inRange = travelled <= rangeAngle;
    nearStart = travelled > rangeAngle + halfAngle;
  }
  if (!inRange) return nearStart ? vmin : vmax;
  if (rangeAngle == 0.f) return vmin;
  // At the top of the knob the default angles give 1.571 - 3.927 = -2.356, and -2.356 / -4.712 is
  // 0.5, the middle of the range.
  return vmin + static_cast<float>(travelled / rangeAngle) * (vmax - vmin);
}

void CKnob::draw(CDrawContext* context) {
  drawBackgroundBlock(*this, context, size, offset);
  drawHandle(context);
  setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context) {
  CPoint where;
  valueToPoint(where);
  if (pHandle) {
    const std::int32_t w = pHandle->getWidth(), h = pHandle->getHeight();
    CRect rect(0, 0, w, h);
    rect.offset(size.left + where.h - w / 2, size.top + where.v - h / 2);
    pHandle->drawTransparent(context, rect);
    return;
  }
  // Without a bitmap the handle is a line drawn twice: first in the shadow colour, then one pixel
  // further right and up in the handle colour.
  CPoint origin(size.width() / 2, size.height() / 2);
  where.offset(size.left - 1, size.top);
  origin.offset(size.left - 1, size.top);
  context->setLineWidth(1);
  context->setLineStyle(kLineSolid);
  context->setFrameColor(colorShadowHandle);
  context->moveTo(origin);
  context->lineTo(where);
  where.offset(1, -1);
  origin.offset(1, -1);
  context->setFrameColor(colorHandle);
  context->moveTo(origin);
  context->lineTo(where);
}

void CKnob::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  if (!acceptPress(*this, context, buttons)) return;
  if (checkDefaultValue(context, buttons)) return;

  bool linear = pParentFrame && pParentFrame->getKnobMode() == kLinearMode;
  // The Alt key swaps the frame's mode for this press only; it is not looked at again during the
  // drag.
  if (buttons & kAltKey) linear = !linear;

  const float span = vmax - vmin;
  std::int32_t heldButtons = buttons;
  CPoint anchor = where;
  float anchorValue = value;
  float travel = kLinearTravel * ((buttons & kShiftKey) ? zoomFactor : 1.f);
  float lastValue = value;

  beginEdit();
  do {
    if (linear) {
      const std::int32_t now = context->getMouseButtons();
      if (now != heldButtons) {
        // Re-anchored where the buttons changed, so the value does not jump.
        travel = kLinearTravel * ((now & kShiftKey) ? zoomFactor : 1.f);
        anchor = where;
        anchorValue = value;
        heldButtons = now;
      }
      // Moving right or up raises the value. With a span of 1 and no Shift key, 50 pixels upwards
      // add 50 * 1 / 200 = 0.25.
      const auto moved = static_cast<float>((where.h - anchor.h) + (anchor.v - where.v));
      value = anchorValue + moved * span / travel;
      bounceValue();
    } else {
      CPoint local(where.h - size.left, where.v - size.top);
      float next = valueFromPoint(local);
      // A jump of more than half the range crosses the dead zone: stay at the end.
      if (next - lastValue > span / 2.f)
        next = vmin;
      else if (lastValue - next > span / 2.f)
        next = vmax;
      value = next;
      lastValue = value;
    }
    reportWhenDirty(*this, context);
    getMouseLocation(context, where);
    doIdleStuff();
  } while (context->getMouseButtons() & kLeftButton);
  endEdit();
}

std::int32_t CKnob::onKeyDown(VstKeyCode& keyCode) { return stepByKey(*this, keyCode); }

bool CKnob::onWheel(CDrawContext* context, const CPoint&, float distance) {
  return stepByWheel(*this, context, distance);
}

bool CKnob::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CKnob") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
