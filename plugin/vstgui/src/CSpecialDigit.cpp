/*
 * Draws a number as a row of digit images taken from one bitmap in which digit n starts n * height
 * pixels down. The constructor settles the digit positions and the value range, and draw splits
 * the clamped value from the leftmost digit on.
 */
#include "vstgui/CSpecialDigit.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

CSpecialDigit::CSpecialDigit(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t dwPos,
                             std::int32_t numbers, const std::int32_t* x, const std::int32_t* y, std::int32_t w,
                             std::int32_t h, CBitmap* background)
    : CControl(rect, l, t, background),
      iNumbers(numbers < 0            ? 0
               : numbers > kMaxDigits ? kMaxDigits
                                      : numbers),
      width(w),
      height(h) {
  const std::int32_t step = background ? background->getWidth() : 0;
  for (std::int32_t i = 0; i < iNumbers; ++i) {
    // Without given positions the digits sit side by side, one bitmap width apart.
    xpos[i] = x ? x[i] : rect.left + i * step;
    ypos[i] = y ? y[i] : rect.top;
  }
  std::int32_t maximum = 1;
  for (std::int32_t i = 0; i < iNumbers; ++i) maximum *= 10;
  // Three digits multiply up to 1000, so the maximum becomes 999.
  setMax(static_cast<float>(maximum - 1));
  setMin(0.f);
  value = static_cast<float>(dwPos);
}

CSpecialDigit::~CSpecialDigit() = default;

void CSpecialDigit::draw(CDrawContext* context) {
  float shown = value;
  if (shown > vmax)
    shown = vmax;
  else if (shown < vmin)
    shown = vmin;
  auto rest = static_cast<std::int32_t>(shown);
  // With vmax 999 the leftmost digit weighs 1000 / 10 = 100, so 47 splits into 0, 4 and 7.
  auto divisor = static_cast<std::int32_t>(vmax + 1.f) / 10;
  for (std::int32_t i = 0; i < iNumbers && divisor > 0; ++i) {
    std::int32_t digit = rest / divisor;
    rest %= divisor;
    divisor /= 10;
    // Possible when vmax is not all nines: 105 gives a divisor of 10, and 105 / 10 is 10.
    if (digit > 9) digit = 9;
    drawBackgroundBlock(*this, context, CRect(xpos[i], ypos[i], xpos[i] + width, ypos[i] + height),
                        CPoint(0, digit * height));
  }
  setDirty(false);
}

float CSpecialDigit::getNormValue() const {
  float norm = vmax != 0.f ? value / vmax : 0.f;
  if (norm > 1.f) norm = 1.f;
  if (norm < 0.f) norm = 0.f;
  return norm;
}

bool CSpecialDigit::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CSpecialDigit") == 0) return true;
  return CControl::isTypeOf(className);
}

}  // namespace VSTGUI
