#pragma once
// Shows one of several images stacked top to bottom in one bitmap, chosen by the value.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CMovieBitmap : public CControl {
 public:
  // Images the view's height; as many as the bitmap holds.
  CMovieBitmap(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
               const CPoint& offset = CPoint(0, 0));
  CMovieBitmap(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
               std::int32_t heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
  ~CMovieBitmap() override;

  // A value above 1 is stored as 1; 0 and below show the first image.
  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* className) const override;

  std::int32_t getNumSubPixmaps() const { return subPixmaps; }
  std::int32_t getHeightOfOneImage() const { return heightOfOneImage; }

 protected:
  CPoint offset;
  std::int32_t subPixmaps;
  std::int32_t heightOfOneImage;
};

}  // namespace VSTGUI
