#pragma once
// A click area that shows a picture as the frame's modal view until that picture is
// clicked.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CSplashScreenView;

class CSplashScreen : public CControl {
 public:
  // `toDisplay` is where the picture shows, in the frame's coordinates; `offset` is its
  // top-left inside the background.
  CSplashScreen(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                const CRect& toDisplay, const CPoint& offset = CPoint(0, 0));
  ~CSplashScreen() override;

  // The picture, only while the value is not 0.
  void draw(CDrawContext* context) override;
  bool hitTest(const CPoint& where, std::int32_t buttons = -1) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool isTypeOf(const char* className) const override;

  // Back to 0, reported when it was not 0 already.
  virtual void unSplash(CDrawContext* context = nullptr);

  // Transparency on unless `alpha` is 255; a blend with it when not 0.
  void setBitmapTransparency(unsigned char alpha);

 protected:
  friend class CSplashScreenView;
  void drawPicture(CDrawContext* context, CRect rect);

  CRect toDisplay;
  CPoint offset;
  unsigned char bitmapTransparency = 255;
};

}  // namespace VSTGUI
