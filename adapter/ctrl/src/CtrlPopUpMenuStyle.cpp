/*
 * Holds the look of a pop-up menu: four colours and a font, where a null argument picks a built-in
 * default. The style keeps one reference on its font from construction to destruction. Its class
 * record gives the toolkit a maker for default instances, and the XML pass then handles the four
 * colours by name, after the base style's own part.
 */
#include "CtrlPopUpMenuStyle.h"

#include <new>

#include "Ctrl.h"
#include "VFont.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_popUpMenuStyleRecord{nullptr};

VObject* MakePopUpMenuStyle(VClass*) { return new (std::nothrow) CtrlPopUpMenuStyle(); }

VColour Or(const VColour* given, const VColour& fallback) { return given ? *given : fallback; }

}  // namespace

CtrlPopUpMenuStyle::CtrlPopUpMenuStyle(const VColour* border, const VColour* fill, const VColour* text,
                                       const VColour* highlight, VFoundation::VFont* font, std::uint32_t flags,
                                       VClass* record)
    : CtrlStyle(record ? record : CtrlPopUpMenuStyle::StaticClass(), flags),
      m_border(Or(border, VColour(0, 0, 0, 255))),
      m_fill(Or(fill, VColour(255, 255, 255, 255))),
      m_text(Or(text, VColour(0, 0, 0, 255))),
      m_highlight(Or(highlight, VColour(255, 0, 0, 255))),
      m_font(font ? font : GetDefaultFont()) {
  // Taken for the default font as well, so the destructor's Release is balanced whichever font was
  // chosen.
  m_font->Retain();
}

CtrlPopUpMenuStyle::~CtrlPopUpMenuStyle() { m_font->Release(); }

VClass* CtrlPopUpMenuStyle::StaticClass() {
  return VClass::Obtain(g_popUpMenuStyleRecord, {"CtrlPopUpMenuStyle", &CtrlStyle::StaticClass, &MakePopUpMenuStyle,
                                                 nullptr, nullptr, sizeof(CtrlPopUpMenuStyle)});
}

// The font is not among the values named here; it stays the one picked at construction.
bool CtrlPopUpMenuStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeObject("colBorder", &m_border);
  file.SerializeObject("colFill", &m_fill);
  file.SerializeObject("colText", &m_text);
  file.SerializeObject("colHighlight", &m_highlight);
  return true;
}

}  // namespace VCtrl
