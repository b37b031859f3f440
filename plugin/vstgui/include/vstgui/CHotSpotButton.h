#pragma once
// An invisible clickable rectangle: reports a click that ends over it, optionally only
// after the button is released. Its value never changes; the listener knows it by tag.
#include "vstgui/CControl.h"

namespace VSTGUI {

class CHotSpotButton : public CControl {
 public:
  CHotSpotButton(const CRect& size, CControlListener* listener, std::int32_t tag);
  ~CHotSpotButton() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;

  virtual void setWaitForRelease(bool wait) { waitForRelease = wait; }
  virtual bool getWaitForRelease() const { return waitForRelease; }

 private:
  bool waitForRelease = false;
};

}  // namespace VSTGUI
