/*
 * Fixes a CSlider to the horizontal direction: both constructors add kHorizontal to the caller's
 * style and leave the rest to the base class.
 */
#include "vstgui/CHorizontalSlider.h"

#include <cstring>

namespace VSTGUI {

// The flag is or-ed in, so the other style bits given by the caller reach CSlider unchanged.
CHorizontalSlider::CHorizontalSlider(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t iMinPos,
                                     std::int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& o,
                                     std::int32_t s)
    : CSlider(rect, l, t, iMinPos, iMaxPos, handle, background, o, s | kHorizontal) {}

CHorizontalSlider::CHorizontalSlider(const CRect& rect, CControlListener* l, std::int32_t t, const CPoint& offsetHandle,
                                     std::int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& o,
                                     std::int32_t s)
    : CSlider(rect, l, t, offsetHandle, rangeHandle, handle, background, o, s | kHorizontal) {}

CHorizontalSlider::~CHorizontalSlider() = default;

// Falls back to the base, so the names of base classes match too; a null name skips the strcmp.
bool CHorizontalSlider::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CHorizontalSlider") == 0) return true;
  return CSlider::isTypeOf(className);
}

}  // namespace VSTGUI
