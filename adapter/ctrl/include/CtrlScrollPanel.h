#pragma once
// A panel that scrolls its children: it draws nothing itself, and the control drawing
// clips its children to it. Both points hold the negated scroll position: the first where
// the panel stands, the second the offset the children have been moved by.
#include "Ctrl.h"

namespace VCtrl {

class CtrlScrollPanel : public Ctrl {
 public:
  explicit CtrlScrollPanel(CtrlStyle* style = nullptr, VClass* record = nullptr);

  static VClass* StaticClass();

  virtual void ScrollToPoint(const SPoint& point);
  // Back to the origin first, then the children move up by y and left by x.
  virtual void ScrollTo(std::int32_t x, std::int32_t y);
  // The children move back by the applied offset.
  virtual void ResetScroll();

  SPoint GetScrollPosition() const { return m_position; }
  SPoint GetAppliedOffset() const { return m_applied; }

 private:
  SPoint m_position;
  SPoint m_applied;
};

}  // namespace VCtrl
