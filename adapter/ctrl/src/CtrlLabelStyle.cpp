/*
 * Holds the look of a label: a counted font, a normal and a highlighted text colour, and the
 * centring flag, which sits in the flag word shared with the base style. The values travel by two
 * routes, XML forms and property dictionaries, and both run the base class first and use the same
 * colour keys. The font takes part in neither route here, so it comes from the constructor.
 */
#include "CtrlLabelStyle.h"

#include <new>

#include "PropertyText.h"
#include "VDictionary.h"
#include "VFont.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_labelStyleRecord{nullptr};

VObject* MakeLabelStyle(VClass*) { return new (std::nothrow) CtrlLabelStyle(); }

// A colour missing from a form reads as its default.
void SerializeColourOrDefault(VFoundation::VXMLFile& file, const char* name, VColour& colour, const VColour& fallback) {
  // The fallback is assigned only while reading. When writing, a false result leaves the colour as
  // it is, so saving a style does not alter it.
  if (!SerializeColour(file, name, colour, &fallback) && file.IsReading()) colour = fallback;
}

}  // namespace

CtrlLabelStyle::CtrlLabelStyle(VFoundation::VFont* font, const VColour& text, const VColour& highlight, VClass* record)
    : CtrlStyle(record ? record : CtrlLabelStyle::StaticClass(), 0),
      m_font(font),
      m_textColour(text),
      m_highlightColour(highlight) {
  // The style keeps its own reference, which the destructor gives back, so the caller still has to
  // release the one it holds.
  if (m_font) m_font->Retain();
}

CtrlLabelStyle::~CtrlLabelStyle() {
  if (m_font) m_font->Release();
}

VClass* CtrlLabelStyle::StaticClass() {
  return VClass::Obtain(g_labelStyleRecord, {"CtrlLabelStyle", &CtrlStyle::StaticClass, &MakeLabelStyle, nullptr,
                                             nullptr, sizeof(CtrlLabelStyle)});
}

bool CtrlLabelStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeFlag("centeredText", &m_flags, kLabelCenteredText, false);
  SerializeColourOrDefault(file, "colText", m_textColour, VColour(0, 0, 0, 255));
  // A form without this entry gives opaque red for highlighted text, and one without "colText"
  // gives opaque black, whatever colours the style held before the read.
  SerializeColourOrDefault(file, "colTextHighlight", m_highlightColour, VColour(255, 0, 0, 255));
  return true;
}

const char* CtrlLabelStyle::GetFlagName(std::int32_t index) {
  // Index 4 is the one this class adds; other indices go to the base, so a new flag name here must
  // not take an index the base already answers.
  return index == 4 ? "centeredText" : CtrlStyle::GetFlagName(index);
}

VFoundation::VDictionary* CtrlLabelStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyColour(properties, "colText", m_textColour);
  PutPropertyColour(properties, "colTextHighlight", m_highlightColour);
  return properties;
}

void CtrlLabelStyle::SetProperties(VFoundation::VDictionary* properties) {
  // Null leaves the style untouched, and the check has to precede the base call, which gets the
  // same pointer.
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  TakePropertyColour(properties, "colText", m_textColour);
  TakePropertyColour(properties, "colTextHighlight", m_highlightColour);
}

}  // namespace VCtrl
