/*
 * Holds the look and the click rules of menu rows: three colours, and two switches that let
 * separators and rows with a sub-menu accept clicks. CtrlMenuItem looks for this type when drawing
 * and when deciding on a click, and uses built-in defaults if its style is of another type.
 */
#include "CtrlMenuItemStyle.h"

#include <new>

#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_menuItemStyleRecord{nullptr};

VObject* MakeMenuItemStyle(VClass*) { return new (std::nothrow) CtrlMenuItemStyle(); }

// The four colour components only: a colour's name is not the style's business.
void CopyComponents(VColour& into, const VColour& from) {
  into.SetRGBA(from.GetRed(), from.GetGreen(), from.GetBlue(), from.GetAlpha());
}

}  // namespace

// A derived class passes its own record; null stands for this class.
CtrlMenuItemStyle::CtrlMenuItemStyle(VClass* record)
    : CtrlStyle(record ? record : CtrlMenuItemStyle::StaticClass(), 0) {}

VClass* CtrlMenuItemStyle::StaticClass() {
  return VClass::Obtain(g_menuItemStyleRecord, {"CtrlMenuItemStyle", &CtrlStyle::StaticClass, &MakeMenuItemStyle,
                                                nullptr, nullptr, sizeof(CtrlMenuItemStyle)});
}

bool CtrlMenuItemStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  // The key is part of the XML format as spelled here: another spelling would no longer match
  // files already written with it.
  file.SerializeBool("seperator_selection", &m_separatorSelection);
  file.SerializeBool("sub_menu_selection", &m_subMenuSelection);
  file.SerializeObject("text_colour", &m_text);
  file.SerializeObject("selection_colour", &m_selection);
  file.SerializeObject("accessories_colour", &m_accessories);
  return true;
}

void CtrlMenuItemStyle::SetTextColour(const VColour& colour) { CopyComponents(m_text, colour); }
void CtrlMenuItemStyle::SetSelectionColour(const VColour& colour) { CopyComponents(m_selection, colour); }
void CtrlMenuItemStyle::SetAccessoriesColour(const VColour& colour) { CopyComponents(m_accessories, colour); }
void CtrlMenuItemStyle::SetSeparatorSelection(bool on) { m_separatorSelection = on; }
void CtrlMenuItemStyle::SetSubMenuSelection(bool on) { m_subMenuSelection = on; }
// The colour getters return references to the style's own members, so they show later changes by
// the setters and must not be kept beyond the style's life.
const VColour& CtrlMenuItemStyle::GetTextColour() { return m_text; }
const VColour& CtrlMenuItemStyle::GetSelectionColour() { return m_selection; }
const VColour& CtrlMenuItemStyle::GetAccessoriesColour() { return m_accessories; }
bool CtrlMenuItemStyle::GetSeparatorSelection() { return m_separatorSelection; }
bool CtrlMenuItemStyle::GetSubMenuSelection() { return m_subMenuSelection; }

}  // namespace VCtrl
