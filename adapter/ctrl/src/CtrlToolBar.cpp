/*
 * Draws a sheet of icons in a grid and highlights the cell under the mouse. The style supplies two
 * images, the icons in slot 0 and the highlighted icons in slot 1. OnMouseMove turns the pointer
 * position into a cell number in m_hover and asks for a redraw when it changes; DrawContent turns
 * that number back into a cell.
 */
#include "CtrlToolBar.h"

#include <algorithm>
#include <new>

#include "CtrlTabPanelStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VColour.h"
#include "VImage.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_toolBarRecord{nullptr};

VObject* MakeToolBar(VClass*) { return new (std::nothrow) CtrlToolBar(); }

}  // namespace

CtrlToolBar::CtrlToolBar(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlToolBar::StaticClass(), style) {}

CtrlToolBar::~CtrlToolBar() = default;

VClass* CtrlToolBar::StaticClass() {
  return VClass::Obtain(g_toolBarRecord,
                        {"CtrlToolBar", &Ctrl::StaticClass, &MakeToolBar, nullptr, nullptr, sizeof(CtrlToolBar)});
}

// Gives null when the style is of another kind or the slot holds no image, so callers have to test
// the result. The pointer is borrowed from the style.
VImage* CtrlToolBar::Sheet(std::int32_t slot) const {
  auto* style = dynamic_cast<CtrlTabPanelStyle*>(m_style);
  return style ? dynamic_cast<VImage*>(style->GetObjectAt(slot)) : nullptr;
}

bool CtrlToolBar::OnLeftButtonDown(const SPoint&, std::uint32_t) { return true; }
bool CtrlToolBar::OnLeftButtonUp(const SPoint&, std::uint32_t) { return true; }
bool CtrlToolBar::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlToolBar::OnRightButtonUp(const SPoint&, std::uint32_t) { return true; }
bool CtrlToolBar::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }

bool CtrlToolBar::OnMouseMove(const SPoint& point, std::uint32_t) {
  std::int32_t x = point.x;
  std::int32_t y = point.y;
  if (VImage* icons = Sheet(0)) {
    // Keeps a pointer beyond the icons on the nearest edge cell. The inner max is there for an
    // image of width 0, where the upper bound would otherwise be -1, below the lower one, which
    // std::clamp doesn't allow.
    x = std::clamp(x, 0, std::max(0, icons->GetWidth() - 1));
    y = std::clamp(y, 0, std::max(0, icons->GetHeight() - 1));
  }
  // Row times the tool bar's width before the second division, as the grid is laid out.
  const std::int64_t index = static_cast<std::int64_t>(y / kCell) * m_size.width / kCell + x / kCell;
  const auto hover = static_cast<std::int32_t>(std::clamp<std::int64_t>(index, INT32_MIN, INT32_MAX));
  if (hover != m_hover) {
    m_hover = hover;
    Invalidate();
  }
  return true;
}

void CtrlToolBar::DrawContent(IGraphicsContext& context) {
  if (!m_style) return;
  if (VImage* icons = Sheet(0))
    context.DrawImageTransparent(icons, 0, 0, icons->GetWidth(), icons->GetHeight(), 0, 0, kTransparentKey);
  VImage* highlights = Sheet(1);
  // m_hover can be negative when there were no icons to clamp the pointer against, and then
  // nothing is highlighted.
  if (highlights && m_hover >= 0) {
    // The 3 ties this to a bar three cells wide: row 2, column 1 becomes 2 * 3 + 1 = 7 in
    // OnMouseMove, and here 7 % 3 = 1 and 7 / 3 = 2 lead back to it.
    const std::int32_t x = (m_hover % 3) * kCell;
    const std::int32_t y = (m_hover / 3) * kCell;
    // Source and target offsets are the same, so the highlight sheet has to be laid out exactly
    // like the icon sheet.
    context.DrawImageTransparent(highlights, x, y, kCell, kCell, x, y, kTransparentKey);
  }
}

// The id and rectangle passed in are ignored; the bar uses the ones it already has, so those must
// be set before this call.
bool CtrlToolBar::Create(std::int32_t, const SRect&, Ctrl* parent, ICtrlListener* listener) {
  return Ctrl::Create(m_id, GetFrame(), parent, listener);
}

}  // namespace VCtrl
