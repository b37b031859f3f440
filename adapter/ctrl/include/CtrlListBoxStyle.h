#pragma once
// How list boxes look: the selection, text and border colours and the style of their
// scroll slider. Flags: 8 no white background, 16 no selection (presses are not taken),
// 32 the selected line is not marked.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VCtrl {

class CtrlSliderStyle;
using VFoundation::VColour;

enum CtrlListBoxStyleFlag : std::uint32_t {
  kListBoxNoBackground = 8,
  kListBoxNoSelection = 16,
  kListBoxUnmarkedSelection = 32,
};

class CtrlListBoxStyle : public CtrlStyle {
 public:
  // The slider style is retained. Highlight (150, 150, 150), text and border black.
  explicit CtrlListBoxStyle(CtrlSliderStyle* sliderStyle = nullptr, std::uint32_t flags = 0, VClass* record = nullptr);
  ~CtrlListBoxStyle() override;

  static VClass* StaticClass();

  // The base part, "colText", "colHighlight", "colBorder" and "sliderStyle" as objects.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // The base dictionary plus copies of the three colours.
  VFoundation::VDictionary* GetProperties() override;
  void SetProperties(VFoundation::VDictionary* properties) override;
  // 0 the highlight, 1 the text colour.
  const VColour* GetColourAt(std::int32_t index) override;

  const VColour& GetHighlightColour() const { return m_highlight; }
  const VColour& GetTextColour() const { return m_text; }
  const VColour& GetBorderColour() const { return m_border; }
  void SetHighlightColour(const VColour& colour) { m_highlight = colour; }
  void SetTextColour(const VColour& colour) { m_text = colour; }
  void SetBorderColour(const VColour& colour) { m_border = colour; }
  CtrlSliderStyle* GetSliderStyle() const { return m_sliderStyle; }
  // 0: square corners.
  std::int32_t GetCornerRadius() const { return m_radius; }

 private:
  VColour m_highlight{150, 150, 150, 255};
  VColour m_text{0, 0, 0, 255};
  VColour m_border{0, 0, 0, 255};
  CtrlSliderStyle* m_sliderStyle;
  std::int32_t m_radius = 0;
};

}  // namespace VCtrl
