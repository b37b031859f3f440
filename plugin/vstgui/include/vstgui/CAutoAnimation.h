#pragma once
// A frame-by-frame animation over images stacked in one bitmap. The value is the pixel
// position of the shown image in the bitmap; a click opens or closes the animation.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CAutoAnimation : public CControl {
 public:
  CAutoAnimation(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                 const CPoint& offset = CPoint(0, 0));
  CAutoAnimation(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                 std::int32_t heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
  ~CAutoAnimation() override;

  // Draws only while open.
  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool isTypeOf(const char* className) const override;

  virtual void openWindow() { bWindowOpened = true; }
  virtual void closeWindow() { bWindowOpened = false; }
  // One image on or back. On goes back to the first image when it reaches the last one's
  // start; back from the first lands one pixel above the last one's start.
  virtual void nextPixmap();
  virtual void previousPixmap();

  bool isWindowOpened() const { return bWindowOpened; }

 protected:
  CPoint offset;
  std::int32_t subPixmaps;
  std::int32_t heightOfOneImage;
  std::int32_t totalHeightOfBitmap;
  bool bWindowOpened = false;
};

}  // namespace VSTGUI
