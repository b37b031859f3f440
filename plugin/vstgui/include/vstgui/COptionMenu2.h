#pragma once
// An option menu that can be switched off: then it shows the lowest image of its
// background, no text, and does not open.
#include "vstgui/COptionMenu.h"

namespace VSTGUI {

class COptionMenu2 : public COptionMenu {
 public:
  COptionMenu2(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background = nullptr,
               CBitmap* backgroundWhenClick = nullptr, std::int32_t style = 0);
  ~COptionMenu2() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;

  virtual void setMenuEnabled(bool enabled) { menuEnabled = enabled; }
  virtual bool isMenuEnabled() const { return menuEnabled; }

 private:
  bool menuEnabled = true;
};

}  // namespace VSTGUI
