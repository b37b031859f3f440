#pragma once
// A toggle that follows the pointer while held: its second image shows the toggled state,
// which stays when the button is released over it.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CMovieButton : public CControl {
 public:
  CMovieButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
               const CPoint& offset = CPoint(0, 0));
  CMovieButton(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t heightOfOneImage,
               CBitmap* background, const CPoint& offset = CPoint(0, 0));
  ~CMovieButton() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool isTypeOf(const char* className) const override;

 protected:
  CPoint offset;  // kept for the constructors' sake; the images start at the top
  std::int32_t heightOfOneImage;
  float buttonState;
};

}  // namespace VSTGUI
