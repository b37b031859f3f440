#pragma once
// How table views look: the styles of their two sliders and eight colours; the flags
// choose the horizontal slider (8), the vertical slider (16), the header line (32),
// striped rows (64) and column separator lines (128).
#include "CtrlStyle.h"
#include "VColour.h"

namespace VCtrl {

class CtrlSliderStyle;
using VFoundation::VColour;

enum CtrlTableViewStyleFlag : std::uint32_t {
  kTableHorizontalSlider = 8,
  kTableVerticalSlider = 16,
  kTableHeader = 32,
  kTableStriped = 64,
  kTableColumnLines = 128,
};

// The colours by role, numbered as the style keeps them.
enum CtrlTableColour : std::int32_t {
  kTableOutline = 1,
  kTableSelectedRow = 2,
  kTableEvenRows = 3,
  kTableOddRows = 4,
  kTableHeaderBackground = 5,
  kTableHeaderTitles = 6,
  kTableHeaderSeparators = 7,
  kTableColumnSeparators = 8,
};

class CtrlTableViewStyle : public CtrlStyle {
 public:
  explicit CtrlTableViewStyle(std::uint32_t flags = kTableVerticalSlider | kTableHeader, VClass* record = nullptr);
  ~CtrlTableViewStyle() override;

  static VClass* StaticClass();

  // The vertical slider's style: the new one retained, the old one released.
  void SetSliderStyle(CtrlSliderStyle* style);
  CtrlSliderStyle* GetSliderStyle() const { return m_verticalSliderStyle; }
  CtrlSliderStyle* GetHorizontalSliderStyle() const { return m_horizontalSliderStyle; }
  // Roles 1 to 8; any other role reads as the outline and sets nothing.
  const VColour& GetColour(std::int32_t role) const;
  void SetColour(std::int32_t role, const VColour& colour);

 private:
  static constexpr std::int32_t kColourCount = 8;

  CtrlSliderStyle* m_verticalSliderStyle = nullptr;
  CtrlSliderStyle* m_horizontalSliderStyle = nullptr;
  VColour m_colours[kColourCount];
};

}  // namespace VCtrl
