/*
 * Shows a knob as one image out of a vertical strip, chosen by the value, and skips redraws for
 * value changes that do not move the knob's point.
 */
#include "vstgui/CAnimKnob.h"

#include <cstring>

#include "ControlInput.h"
#include "vstgui/CBitmap.h"

namespace VSTGUI {

// The image count is how often the view's height fits in the bitmap: 200 over 40 gives 5. A null
// bitmap or zero height gives 0 without dividing.
CAnimKnob::CAnimKnob(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background, const CPoint& o)
    : CAnimKnob(rect, l, t, background && rect.height() > 0 ? background->getHeight() / rect.height() : 0,
                rect.height(), background, o) {}

CAnimKnob::CAnimKnob(const CRect& rect, CControlListener* l, std::int32_t t, std::int32_t images,
                     std::int32_t imageHeight, CBitmap* background, const CPoint& o)
    : CKnob(rect, l, t, background, nullptr, o),
      subPixmaps(static_cast<std::int16_t>(images)),
      heightOfOneImage(imageHeight) {
  inset = 0;
}

CAnimKnob::~CAnimKnob() = default;

// With the view's flag clear, a changed value whose point equals the last drawn one counts as
// clean.
bool CAnimKnob::isDirty() const {
  if (!CView::isDirty()) {
    CPoint point;
    valueToPoint(point);
    if (point == lastDrawnPoint) return false;
  }
  return CKnob::isDirty();
}

void CAnimKnob::draw(CDrawContext* context) {
  if (value >= 0.f && heightOfOneImage > 0) {
    const float span = static_cast<float>((subPixmaps - 1) * heightOfOneImage);
    auto position = static_cast<std::int32_t>(span * (bInverseBitmap ? 1.f - value : value));
    // Rounds down to the start of an image. With 5 images of 40 pixels the span is 160; value 0.6
    // gives 96, less 16 is 80, the third image.
    position -= position % heightOfOneImage;
    drawBackgroundBlock(*this, context, size, CPoint(offset.h, offset.v + position));
  }
  valueToPoint(lastDrawnPoint);
  setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CAnimKnob") == 0) return true;
  return CKnob::isTypeOf(className);
}

}  // namespace VSTGUI
