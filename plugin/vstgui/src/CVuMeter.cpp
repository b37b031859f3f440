/*
 * Draws a level as a row of LEDs by joining part of a lit picture to the matching part of a dark
 * one. draw() limits how fast the shown level falls, rounds it to whole LEDs and splits the view
 * at that pixel. When attached() has made an off-screen context, draw() paints there first and
 * then copies the result over, so rectOn and rectOff have to fit whichever target is in use.
 */
#include "vstgui/CVuMeter.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

namespace VSTGUI {

CVuMeter::CVuMeter(const CRect& rect, CBitmap* on, CBitmap* off, std::int32_t leds, std::int32_t s)
    : CControl(rect, nullptr, 0), onBitmap(on), offBitmap(off), nbLed(leds), style(s), rectOn(rect), rectOff(rect) {
  if (onBitmap) onBitmap->remember();
  if (offBitmap) offBitmap->remember();
}

CVuMeter::~CVuMeter() {
  if (pOScreen) pOScreen->forget();
  if (onBitmap) onBitmap->forget();
  if (offBitmap) offBitmap->forget();
}

void CVuMeter::setDirty(bool dirty) { CView::setDirty(dirty); }

bool CVuMeter::attached(CView* parent) {
  if (pOScreen) pOScreen->forget();
  pOScreen = nullptr;
  if (bUseOffscreen) {
    pOScreen = new COffscreenContext(pParentFrame, size.width(), size.height(), kColorBlack);
    // Off-screen drawing counts from the picture's own corner, not from the view's place in the
    // frame; removed() sets both rectangles back to size.
    rectOn = rectOff = CRect(0, 0, size.width(), size.height());
  }
  return CControl::attached(parent);
}

bool CVuMeter::removed(CView* parent) {
  if (pOScreen) pOScreen->forget();
  pOScreen = nullptr;
  rectOn = rectOff = size;
  return CControl::removed(parent);
}

void CVuMeter::draw(CDrawContext* context) {
  if (!onBitmap || !onBitmap->isLoaded()) return;
  bounceValue();
  // The level rises at once but falls by at most decreaseValue per draw: with 0.1, a drop from 0.8
  // to 0 shows 0.7 next.
  float shown = oldValue - decreaseValue;
  if (shown < value) shown = value;
  oldValue = shown;

  CDrawContext* target = pOScreen ? static_cast<CDrawContext*>(pOScreen) : context;
  const float leds = static_cast<float>(nbLed > 0 ? nbLed : 1);
  // Whole LEDs only.
  auto litFraction = [&](float level) {
    return static_cast<float>(static_cast<std::int32_t>(leds * level + 0.5f)) / leds;
  };

  if (style & 1) {
    // With 4 LEDs, 40 pixels and a level of 0.6, 2.9 is cut to 2 and 20 pixels are lit. The dark
    // picture is read from the same offset, so its LEDs line up.
    const auto lit = static_cast<std::int32_t>(litFraction(shown) * static_cast<float>(rectOn.width()));
    CRect on(rectOn.left, rectOn.top, rectOn.left + lit, rectOn.bottom);
    onBitmap->draw(target, on);
    CRect dark(rectOff.left + lit, rectOff.top, rectOff.right, rectOff.bottom);
    if (offBitmap) offBitmap->draw(target, dark, CPoint(lit, 0));
  } else {
    // The vertical meter counts the dark part from the top: with 4 LEDs, 40 pixels, vmax 1 and a
    // level of 0.3, 30 dark rows lie above 10 lit ones.
    const auto unlit = static_cast<std::int32_t>(litFraction(vmax - shown) * static_cast<float>(rectOff.height()));
    CRect dark(rectOff.left, rectOff.top, rectOff.right, rectOff.top + unlit);
    if (offBitmap) offBitmap->draw(target, dark);
    CRect on(rectOn.left, rectOn.top + unlit, rectOn.right, rectOn.bottom);
    onBitmap->draw(target, on, CPoint(0, unlit));
  }
  if (pOScreen) pOScreen->copyFrom(context, size);
  setDirty(false);
}

bool CVuMeter::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CVuMeter") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
