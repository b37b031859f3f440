#pragma once
// A line of text in its style's colour and font, at the top-left corner or centred. It
// reports presses and releases to its listener and keeps no other state.
#include "Ctrl.h"

namespace VCtrl {

class CtrlLabel : public Ctrl {
 public:
  explicit CtrlLabel(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlLabel() override;

  static VClass* StaticClass();

  // The control's form plus "text" (written when there is one).
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // Event 1 with the modifiers and the point.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // Event 2 with the modifiers.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // Clipped to the label: a long text never spills over its neighbours.
  void DrawContent(IGraphicsContext& context) override;
  // The text or the shared empty string.
  VString& GetText() override;
  // Redraws when the label is in a tree.
  bool SetText(const char* text) override;
  // Anything but a label style leaves the label without style.
  void SetLabelStyle(VObject* style);

 private:
  VString* m_label = nullptr;
};

}  // namespace VCtrl
