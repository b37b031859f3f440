#include "CtrlLabelStyle.h"

#include <new>

#include "PropertyText.h"
#include "VDictionary.h"
#include "VFont.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_record{nullptr};

VObject* MakeLabelStyle(VClass*) { return new (std::nothrow) CtrlLabelStyle(); }

// A colour object of a form; a missing one reads as the fallback.
void SerializeColour(VFoundation::VXMLFile& file, const char* name, VColour& colour, const VColour& fallback) {
  if (file.IsWriting()) {
    if (!colour.IsEqual(const_cast<VColour*>(&fallback))) file.WriteObject(name, &colour);
  } else if (!file.ReadObject(name, &colour)) {
    colour = fallback;
  }
}

}  // namespace

CtrlLabelStyle::CtrlLabelStyle(VFoundation::VFont* font, const VColour& text, const VColour& highlight, VClass* record)
    : CtrlStyle(record ? record : CtrlLabelStyle::StaticClass(), 0),
      m_font(font),
      m_textColour(text),
      m_highlightColour(highlight) {
  if (m_font) m_font->Retain();
}

CtrlLabelStyle::~CtrlLabelStyle() {
  if (m_font) m_font->Release();
}

VClass* CtrlLabelStyle::StaticClass() {
  return VClass::Obtain(
      g_record, {"CtrlLabelStyle", &CtrlStyle::StaticClass, &MakeLabelStyle, nullptr, nullptr, sizeof(CtrlLabelStyle)});
}

bool CtrlLabelStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeFlag("centeredText", &m_flags, kLabelCenteredText, false);
  SerializeColour(file, "colText", m_textColour, VColour(0, 0, 0, 255));
  SerializeColour(file, "colTextHighlight", m_highlightColour, VColour(255, 0, 0, 255));
  return true;
}

const char* CtrlLabelStyle::GetFlagName(std::int32_t index) {
  return index == 4 ? "centeredText" : CtrlStyle::GetFlagName(index);
}

VFoundation::VDictionary* CtrlLabelStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyColour(properties, "colText", m_textColour);
  PutPropertyColour(properties, "colTextHighlight", m_highlightColour);
  return properties;
}

void CtrlLabelStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  TakePropertyColour(properties, "colText", m_textColour);
  TakePropertyColour(properties, "colTextHighlight", m_highlightColour);
}

}  // namespace VCtrl
