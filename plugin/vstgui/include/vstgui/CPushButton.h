#pragma once
// Bitmap push buttons. CPushButton reports when released over itself; its background
// holds released, pressed and (optionally) inactive images from top to bottom.
// CPushDownButton reports on the press and keeps value 1 until its owner resets it.
#include "vstgui/CControl.h"

namespace VSTGUI {

class CPushButton : public CControl {
 public:
  CPushButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background);
  ~CPushButton() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;

  virtual void setActive(bool active) { this->active = active; }
  virtual bool isActive() const { return active; }

 private:
  bool active = true;
};

class CPushDownButton : public CPushButton {
 public:
  CPushDownButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background);
  ~CPushDownButton() override;

  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
};

}  // namespace VSTGUI
