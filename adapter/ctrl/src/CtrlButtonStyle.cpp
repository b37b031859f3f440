/*
 * Keeps the look and behaviour flags that a button shares through its style: three images, a
 * cursor and three colours. The style holds a reference to each image and to the cursor from
 * construction to destruction. Its settings travel two ways, as XML and as a property dictionary,
 * and in both the base class handles its own part first. Image and colour keys are the same in the
 * two forms.
 */
#include "CtrlButtonStyle.h"

#include <new>

#include "PlainColours.h"
#include "PropertyText.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_buttonStyleRecord{nullptr};

VObject* MakeButtonStyle(VClass*) { return new (std::nothrow) CtrlButtonStyle(); }

}  // namespace

CtrlButtonStyle::CtrlButtonStyle(VImage* up, VImage* down, VImage* mouseOver, VMouseCursor* cursor, std::uint32_t flags,
                                 VClass* record)
    : CtrlStyle(record ? record : CtrlButtonStyle::StaticClass(), flags),
      m_up(up),
      m_down(down),
      m_mouseOver(mouseOver),
      m_cursor(cursor) {
  // Each pointer may be null. The casts give the braced list a single element type, and they need
  // the complete image and cursor classes.
  for (VObject* held : {static_cast<VObject*>(m_up), static_cast<VObject*>(m_down), static_cast<VObject*>(m_mouseOver),
                        static_cast<VObject*>(m_cursor)})
    if (held) held->Retain();
}

CtrlButtonStyle::~CtrlButtonStyle() {
  // Releases whatever the members hold by now, which may differ from what the constructor took.
  // Code that replaces an image must therefore leave the member with a reference of its own.
  for (VObject* held : {static_cast<VObject*>(m_up), static_cast<VObject*>(m_down), static_cast<VObject*>(m_mouseOver),
                        static_cast<VObject*>(m_cursor)})
    if (held) held->Release();
}

VClass* CtrlButtonStyle::StaticClass() {
  return VClass::Obtain(g_buttonStyleRecord, {"CtrlButtonStyle", &CtrlStyle::StaticClass, &MakeButtonStyle, nullptr,
                                              nullptr, sizeof(CtrlButtonStyle)});
}

bool CtrlButtonStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeFlag("optMomentary", &m_flags, kButtonMomentary, true);
  file.SerializeFlag("optNoGraphics", &m_flags, kButtonNoGraphics, false);
  file.SerializeFlag("optNoDrawDisabled", &m_flags, kButtonNoDrawDisabled, false);
  file.SerializeFlag("optTransparent", &m_flags, kButtonTransparent, false);
  file.SerializeFlag("optSendOnMouseDown", &m_flags, kButtonSendOnMouseDown, false);
  file.SerializeImage("imDown", &m_down);
  file.SerializeImage("imUp", &m_up);
  file.SerializeImage("imMouseOver", &m_mouseOver);
  SerializeColour(file, "colBorder", m_border, &kBlack);
  SerializeColour(file, "colFillOn", m_fillOn, &kBlack);
  SerializeColour(file, "colFillOff", m_fillOff, &kWhite);
  return true;
}

// Indexes 4 to 8 belong to this class and the others go to the base. The names match the
// attributes in SerializeAsXML, so change them together.
const char* CtrlButtonStyle::GetFlagName(std::int32_t index) {
  switch (index) {
    case 4:
      return "optMomentary";
    case 5:
      return "optSendOnMouseDown";
    case 6:
      return "optTransparent";
    case 7:
      return "optNoGraphics";
    case 8:
      return "optNoDrawDisabled";
    default:
      return CtrlStyle::GetFlagName(index);
  }
}

VFoundation::VDictionary* CtrlButtonStyle::GetProperties() {
  // The base supplies the dictionary, and the entries below are added to that same one.
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyImageName(properties, "imUp", m_up);
  PutPropertyImageName(properties, "imDown", m_down);
  PutPropertyImageName(properties, "imMouseOver", m_mouseOver);
  PutPropertyColour(properties, "colBorder", m_border);
  PutPropertyColour(properties, "colFillOn", m_fillOn);
  PutPropertyColour(properties, "colFillOff", m_fillOff);
  return properties;
}

void CtrlButtonStyle::SetProperties(VFoundation::VDictionary* properties) {
  // A null dictionary leaves the whole style as it is, the base part included.
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  ReplacePropertyImage(properties, "imUp", m_up);
  ReplacePropertyImage(properties, "imDown", m_down);
  ReplacePropertyImage(properties, "imMouseOver", m_mouseOver);
  TakePropertyColour(properties, "colBorder", m_border);
  TakePropertyColour(properties, "colFillOn", m_fillOn);
  TakePropertyColour(properties, "colFillOff", m_fillOff);
}

// Index 0 is the up image, the same one that sets a button's size in CtrlButton::Create. The
// pointer comes without an added reference.
VImage* CtrlButtonStyle::GetImageAt(std::int32_t index) { return index == 0 ? m_up : nullptr; }

}  // namespace VCtrl
