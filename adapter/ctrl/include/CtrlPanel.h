#pragma once
// A plain rectangle behind its children: a background image, or a fill and a border from
// its CtrlPanelStyle (a black frame without a style). Presses go to its listener as
// events 1 and 4; the panel takes every press, release and move over it.
#include "CtrlView.h"

namespace VCtrl {

class CtrlPanel : public CtrlView {
 public:
  explicit CtrlPanel(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlPanel() override;

  static VClass* StaticClass();

  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // The arrow becomes the current cursor.
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  // A failure is logged with the last drawing stage reached, never passed on.
  void DrawContent(IGraphicsContext& context) override;
  // Always empty.
  const char* GetStringValue() override;
};

}  // namespace VCtrl
