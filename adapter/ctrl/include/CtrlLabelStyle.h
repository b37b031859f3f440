#pragma once
// How labels look: a font (null for the shared default), the text colour and the text
// colour while highlighted; flag 8 centres the text.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VFoundation {
class VFont;
}

namespace VCtrl {

using VFoundation::VColour;

enum CtrlLabelStyleFlag : std::uint32_t {
  kLabelCenteredText = 8,
};

class CtrlLabelStyle : public CtrlStyle {
 public:
  // The font is retained.
  CtrlLabelStyle(VFoundation::VFont* font = nullptr, const VColour& text = VColour(0, 0, 0, 255),
                 const VColour& highlight = VColour(255, 0, 0, 255), VClass* record = nullptr);
  ~CtrlLabelStyle() override;

  static VClass* StaticClass();

  // The base part, "centeredText", then "colText" (unless black) and "colTextHighlight"
  // (unless red); colours missing from a form read as those defaults.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  const char* GetFlagName(std::int32_t index) override;
  // The base dictionary plus copies of "colText" and "colTextHighlight".
  VFoundation::VDictionary* GetProperties() override;
  void SetProperties(VFoundation::VDictionary* properties) override;

  VFoundation::VFont* GetFont() const { return m_font; }
  const VColour& GetTextColour() const { return m_textColour; }
  const VColour& GetHighlightColour() const { return m_highlightColour; }

 private:
  VFoundation::VFont* m_font;
  VColour m_textColour;
  VColour m_highlightColour;
};

}  // namespace VCtrl
