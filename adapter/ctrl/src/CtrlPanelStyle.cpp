/*
 * Holds a panel's background image, border colour and fill colour, and moves them to and from XML
 * and property dictionaries under the same three keys. CtrlPanel asks for this type to get the
 * image, but reads the colours by index, as it does with other styles.
 */
#include "CtrlPanelStyle.h"

#include <new>

#include "PlainColours.h"
#include "PropertyText.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_panelStyleRecord{nullptr};

VObject* MakePanelStyle(VClass*) { return new (std::nothrow) CtrlPanelStyle(); }

}  // namespace

CtrlPanelStyle::CtrlPanelStyle(VImage* background, std::uint32_t flags, VClass* record)
    : CtrlStyle(record ? record : CtrlPanelStyle::StaticClass(), flags), m_background(background) {
  // The style keeps its own reference to the image, given back in the destructor; the caller's
  // stays with the caller.
  if (m_background) m_background->Retain();
}

CtrlPanelStyle::~CtrlPanelStyle() {
  if (m_background) m_background->Release();
}

VClass* CtrlPanelStyle::StaticClass() {
  return VClass::Obtain(g_panelStyleRecord, {"CtrlPanelStyle", &CtrlStyle::StaticClass, &MakePanelStyle, nullptr,
                                             nullptr, sizeof(CtrlPanelStyle)});
}

bool CtrlPanelStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeImage("imBackground", &m_background);
  SerializeColour(file, "colBorder", m_border, &kBlack);
  SerializeColour(file, "colFill", m_fill, &kWhite);
  return true;
}

VFoundation::VDictionary* CtrlPanelStyle::GetProperties() {
  // The base class supplies the dictionary and its own entries; this class adds to the same one.
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyImageName(properties, "imBackground", m_background);
  PutPropertyColour(properties, "colBorder", m_border);
  PutPropertyColour(properties, "colFill", m_fill);
  return properties;
}

void CtrlPanelStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  TakePropertyColour(properties, "colBorder", m_border);
  TakePropertyColour(properties, "colFill", m_fill);
  ReplacePresentPropertyImage(properties, "imBackground", m_background);
}

// The order is a contract with CtrlPanel::DrawContent, which takes 0 as border and 1 as fill. The
// pointers lead into the style itself, and other indexes give null.
const VColour* CtrlPanelStyle::GetColourAt(std::int32_t index) {
  if (index == 0) return &m_border;
  if (index == 1) return &m_fill;
  return nullptr;
}

VImage* CtrlPanelStyle::GetImageAt(std::int32_t index) { return index == 0 ? m_background : nullptr; }

void CtrlPanelStyle::SetBackgroundImage(VImage* image) { ReplaceRetained(m_background, image); }

}  // namespace VCtrl
