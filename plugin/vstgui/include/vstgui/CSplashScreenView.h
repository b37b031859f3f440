#pragma once
// The picture a splash screen shows as the frame's modal view; a left click on it hands
// the frame back and ends the picture.
#include <cstdint>

#include "vstgui/CView.h"

namespace VSTGUI {

class CSplashScreen;

class CSplashScreenView : public CView {
 public:
  CSplashScreenView(const CRect& size, CSplashScreen* splashScreen);
  ~CSplashScreenView() override;

  void draw(CDrawContext* context) override;
  // Releases the view itself: nothing of it may be used after a left click.
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;

 protected:
  CSplashScreen* splashScreen;
};

}  // namespace VSTGUI
