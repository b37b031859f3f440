#pragma once
// A grid of 20-pixel icon cells drawn from two sheets that a CtrlTabPanelStyle holds (its
// object slot 0 the icons, slot 1 the highlighted icons), with the cell under the pointer
// highlighted. Green (0, 128, 0) is transparent in both sheets. It takes presses and
// releases without reporting them.
#include "Ctrl.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlToolBar : public Ctrl {
 public:
  static constexpr std::int32_t kCell = 20;

  explicit CtrlToolBar(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlToolBar() override;

  static VClass* StaticClass();

  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  // The hover index follows the pointer, held inside the icon sheet.
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // The tool bar keeps its own id and rectangle: only the parent and listener are taken.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;

  std::int32_t GetHoverIndex() const { return m_hover; }

 private:
  // Slot 0 and 1 of a tab panel style; null for any other style.
  VFoundation::VImage* Sheet(std::int32_t slot) const;

  std::int32_t m_hover = 0;
};

}  // namespace VCtrl
