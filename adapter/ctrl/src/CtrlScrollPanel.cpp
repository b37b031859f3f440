/*
 * Scrolls a panel by physically shifting its children, and remembers the shift so it can be taken
 * back. ScrollTo is absolute, since it undoes the old shift before it applies the new one.
 */
#include "CtrlScrollPanel.h"

#include <new>

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_scrollPanelRecord{nullptr};

VObject* MakeScrollPanel(VClass*) { return new (std::nothrow) CtrlScrollPanel(); }

}  // namespace

CtrlScrollPanel::CtrlScrollPanel(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlScrollPanel::StaticClass(), style) {}

VClass* CtrlScrollPanel::StaticClass() {
  return VClass::Obtain(g_scrollPanelRecord, {"CtrlScrollPanel", &Ctrl::StaticClass, &MakeScrollPanel, nullptr, nullptr,
                                              sizeof(CtrlScrollPanel)});
}

void CtrlScrollPanel::ScrollToPoint(const SPoint& point) { ScrollTo(point.x, point.y); }

void CtrlScrollPanel::ScrollTo(std::int32_t x, std::int32_t y) {
  ResetScroll();
  m_position = {-x, -y};
  m_applied = {-x, -y};
  if (y != 0) MoveChildrenBy(0, -y);
  if (x != 0) MoveChildrenBy(-x, 0);
  Invalidate();
}

// m_applied holds the shift the children carry now, so moving by its negative restores them: after
// ScrollTo(0, 30) it is -30 and they move by +30.
void CtrlScrollPanel::ResetScroll() {
  if (m_applied.y != 0) MoveChildrenBy(0, -m_applied.y);
  if (m_applied.x != 0) MoveChildrenBy(-m_applied.x, 0);
  m_position = {0, 0};
  m_applied = {0, 0};
}

}  // namespace VCtrl
