#pragma once
// How pop-up menus look: border, fill, text and highlight colours and a font.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VFoundation {
class VFont;
}

namespace VCtrl {

using VFoundation::VColour;

class CtrlPopUpMenuStyle : public CtrlStyle {
 public:
  // Each null colour takes its default on its own (border black, fill white, text black,
  // highlight red); a null font takes the shared default font. The font is retained.
  explicit CtrlPopUpMenuStyle(const VColour* border = nullptr, const VColour* fill = nullptr,
                              const VColour* text = nullptr, const VColour* highlight = nullptr,
                              VFoundation::VFont* font = nullptr, std::uint32_t flags = 0, VClass* record = nullptr);
  ~CtrlPopUpMenuStyle() override;

  static VClass* StaticClass();

  // The base part, then "colBorder", "colFill", "colText", "colHighlight"; not the font.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;

  const VColour& GetBorderColour() const { return m_border; }
  const VColour& GetFillColour() const { return m_fill; }
  const VColour& GetTextColour() const { return m_text; }
  const VColour& GetHighlightColour() const { return m_highlight; }
  VFoundation::VFont* GetFont() const { return m_font; }

 private:
  VColour m_border;
  VColour m_fill;
  VColour m_text;
  VColour m_highlight;
  VFoundation::VFont* m_font;
};

}  // namespace VCtrl
