/*
 * Describes the look of a holographic panel: its background image and the styles and places of its
 * two buttons. The background and both locations travel as XML and as a property dictionary under
 * the same names; the button styles take part in neither form. Images and button styles are shared
 * by reference count, held from construction to destruction.
 */
#include "CtrlHolographicPanelStyle.h"

#include <new>

#include "CtrlButtonStyle.h"
#include "PropertyText.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_holographicPanelStyleRecord{nullptr};

VObject* MakeHolographicPanelStyle(VClass*) { return new (std::nothrow) CtrlHolographicPanelStyle(); }

// Stores a copy, so later changes to the style's own point don't reach the dictionary. The local
// reference is dropped once the copy has been handed over.
void PutPoint(VFoundation::VDictionary* properties, const char* name, VPoint& point) {
  VString key;
  key.SetString(name);
  VPoint* copy = point.Copy();
  properties->SetObjectForKey(copy, &key);
  copy->Release();
}

// A missing entry, or one that is not a VPoint, leaves the point as it was.
void TakePoint(VFoundation::VDictionary* properties, const char* name, VPoint& point) {
  if (auto* given = dynamic_cast<VPoint*>(FindProperty(properties, name))) point.SetPoint(given->GetPoint());
}

}  // namespace

CtrlHolographicPanelStyle::CtrlHolographicPanelStyle(VImage* background, CtrlButtonStyle* dismissStyle,
                                                     const SPoint& dismissLocation, CtrlButtonStyle* helpStyle,
                                                     const SPoint& helpLocation, std::uint32_t flags, VClass* record)
    : CtrlStyle(record ? record : CtrlHolographicPanelStyle::StaticClass(), flags),
      m_background(background),
      m_dismissStyle(dismissStyle),
      m_dismissLocation(dismissLocation),
      m_helpStyle(helpStyle),
      m_helpLocation(helpLocation) {
  // Each of these may be null. The destructor releases the same three, so the counts balance.
  for (VObject* held :
       {static_cast<VObject*>(m_background), static_cast<VObject*>(m_dismissStyle), static_cast<VObject*>(m_helpStyle)})
    if (held) held->Retain();
}

CtrlHolographicPanelStyle::~CtrlHolographicPanelStyle() {
  for (VObject* held :
       {static_cast<VObject*>(m_background), static_cast<VObject*>(m_dismissStyle), static_cast<VObject*>(m_helpStyle)})
    if (held) held->Release();
}

VClass* CtrlHolographicPanelStyle::StaticClass() {
  return VClass::Obtain(g_holographicPanelStyleRecord,
                        {"CtrlHolographicPanelStyle", &CtrlStyle::StaticClass, &MakeHolographicPanelStyle, nullptr,
                         nullptr, sizeof(CtrlHolographicPanelStyle)});
}

bool CtrlHolographicPanelStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  // The address of the member is passed because reading may put another image in its place.
  file.SerializeImage("imBackground", &m_background);
  file.SerializeObject("dismissButtonLocation", &m_dismissLocation);
  file.SerializeObject("helpButtonLocation", &m_helpLocation);
  return true;
}

// Only indexes 4 and 6 are named here; the rest, 5 included, go to the base class.
const char* CtrlHolographicPanelStyle::GetFlagName(std::int32_t index) {
  switch (index) {
    case 4:
      return "NoHelpButton";
    case 6:
      return "SubClassFirst";
    default:
      return CtrlStyle::GetFlagName(index);
  }
}

// Adds to the dictionary made by the base class and returns that same object.
VFoundation::VDictionary* CtrlHolographicPanelStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyImageName(properties, "imBackground", m_background);
  PutPoint(properties, "dismissButtonLocation", m_dismissLocation);
  PutPoint(properties, "helpButtonLocation", m_helpLocation);
  return properties;
}

// The base class takes its own entries first; a null dictionary changes nothing.
void CtrlHolographicPanelStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  ReplacePresentPropertyImage(properties, "imBackground", m_background);
  TakePoint(properties, "dismissButtonLocation", m_dismissLocation);
  TakePoint(properties, "helpButtonLocation", m_helpLocation);
}

// The background is the sole image reachable by index.
VImage* CtrlHolographicPanelStyle::GetImageAt(std::int32_t index) { return index == 0 ? m_background : nullptr; }

}  // namespace VCtrl
