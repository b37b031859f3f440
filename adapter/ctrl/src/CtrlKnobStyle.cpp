/*
 * Carries the look and feel of a knob: its images, cursor, notch colour, drag scalers, switch
 * positions and transfer function. Images, colour and numbers travel as XML and as a property
 * dictionary under the same names; cursor and transfer function take part in neither. The images
 * and the cursor are held by reference count, taken when they are set and dropped in the
 * destructor.
 */
#include "CtrlKnobStyle.h"

#include <new>

#include "PropertyText.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_knobStyleRecord{nullptr};

VObject* MakeKnobStyle(VClass*) { return new (std::nothrow) CtrlKnobStyle(); }

// Takes over the caller's reference: the value is released once the dictionary has been given it.
// Callers pass a newly made value and must not use it afterwards.
void PutValue(VFoundation::VDictionary* properties, const char* name, VFoundation::VValue* value) {
  VString key;
  key.SetString(name);
  properties->SetObjectForKey(value, &key);
  value->Release();
}

// A number kept in a dictionary as a value.
bool TakeValue(VFoundation::VDictionary* properties, const char* name, double& number) {
  auto* value = dynamic_cast<VFoundation::VValue*>(FindProperty(properties, name));
  // A missing entry or one of another type leaves the number alone.
  if (!value) return false;
  number = value->GetDouble();
  return true;
}

}  // namespace

CtrlKnobStyle::CtrlKnobStyle(VImage* normal, VImage* focused, VMouseCursor* cursor, const VColour& notch,
                             TransferFunction transfer, std::uint32_t flags, double macroScaler, double microScaler,
                             VClass* record)
    : CtrlStyle(record ? record : CtrlKnobStyle::StaticClass(), flags),
      m_normal(normal),
      m_focused(focused),
      m_cursor(cursor),
      m_notch(notch),
      m_macro(macroScaler),
      m_micro(microScaler),
      m_transfer(transfer) {
  // Only the three objects passed in are retained here. Background and needle are no parameters;
  // they arrive later through their setters, XML or properties.
  for (VObject* held :
       {static_cast<VObject*>(m_normal), static_cast<VObject*>(m_focused), static_cast<VObject*>(m_cursor)})
    if (held) held->Retain();
}

CtrlKnobStyle::~CtrlKnobStyle() {
  // Covers five members, two more than the constructor retains, because background and needle may
  // have been set since.
  for (VObject* held :
       {static_cast<VObject*>(m_background), static_cast<VObject*>(m_normal), static_cast<VObject*>(m_focused),
        static_cast<VObject*>(m_needle), static_cast<VObject*>(m_cursor)})
    if (held) held->Release();
}

VClass* CtrlKnobStyle::StaticClass() {
  return VClass::Obtain(g_knobStyleRecord, {"CtrlKnobStyle", &CtrlStyle::StaticClass, &MakeKnobStyle, nullptr, nullptr,
                                            sizeof(CtrlKnobStyle)});
}

// The base class goes first, then each flag bit is handled as a named option of its own. The same
// flag, image and colour calls serve reading and writing; only the numbers need separate branches.
bool CtrlKnobStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeFlag("optVectorBehaviour", &m_flags, kKnobVectorBehaviour, false);
  file.SerializeFlag("optShiftFineBehaviour", &m_flags, kKnobShiftFine, true);
  file.SerializeFlag("optHideCursor", &m_flags, kKnobHideCursor, false);
  file.SerializeFlag("optAlphaBlit", &m_flags, kKnobAlphaBlit, false);
  file.SerializeFlag("optStripInverted", &m_flags, kKnobStripInverted, false);
  file.SerializeFlag("optRotarySwitch", &m_flags, kKnobRotarySwitch, false);
  file.SerializeImage("imKnobBackground", &m_background);
  file.SerializeImage("imKnobNormal", &m_normal);
  file.SerializeImage("imKnobFocused", &m_focused);
  file.SerializeImage("imNeedle", &m_needle);
  if (file.IsWriting()) {
    // Numbers equal to 200, 2000 and 2 are left out of the file. These literals must agree with
    // what a new style starts with, or a saved style would come back with other numbers.
    if (m_macro != 200.0) file.WriteDouble("macroValueScaler", m_macro);
    if (m_micro != 2000.0) file.WriteDouble("microValueScaler", m_micro);
    if (m_rotaryPositions != 2) file.WriteInt("rotarySwitchPositionCount", m_rotaryPositions);
  } else {
    file.ReadDouble("macroValueScaler", m_macro);
    file.ReadDouble("microValueScaler", m_micro);
    file.ReadInt("rotarySwitchPositionCount", m_rotaryPositions);
  }
  SerializeColour(file, "colNotch", m_notch);
  return true;
}

// Names indexes 4 to 9 and leaves the rest to the base class. The texts are the option names used
// in SerializeAsXML, so a renamed option has to change in both places.
const char* CtrlKnobStyle::GetFlagName(std::int32_t index) {
  switch (index) {
    case 4:
      return "optVectorBehaviour";
    case 5:
      return "optShiftFineBehaviour";
    case 6:
      return "optHideCursor";
    case 7:
      return "optAlphaBlit";
    case 8:
      return "optStripInverted";
    case 9:
      return "optRotarySwitch";
    default:
      return CtrlStyle::GetFlagName(index);
  }
}

// Extends the dictionary from the base class. Unlike the XML form, it includes the scalers and the
// position count even at their usual values.
VFoundation::VDictionary* CtrlKnobStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyImageName(properties, "imKnobBackground", m_background);
  PutPropertyImageName(properties, "imKnobNormal", m_normal);
  PutPropertyImageName(properties, "imKnobFocused", m_focused);
  PutPropertyImageName(properties, "imNeedle", m_needle);
  PutPropertyColour(properties, "colNotch", m_notch);
  auto* macro = new VFoundation::VValue();
  macro->SetDouble(m_macro);
  PutValue(properties, "macroValueScaler", macro);
  auto* micro = new VFoundation::VValue();
  micro->SetDouble(m_micro);
  PutValue(properties, "microValueScaler", micro);
  PutValue(properties, "rotarySwitchPositionCount", new VFoundation::VValue(m_rotaryPositions));
  return properties;
}

void CtrlKnobStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  ReplacePropertyImage(properties, "imKnobBackground", m_background);
  ReplacePropertyImage(properties, "imKnobNormal", m_normal);
  ReplacePropertyImage(properties, "imKnobFocused", m_focused);
  ReplacePropertyImage(properties, "imNeedle", m_needle);
  TakePropertyColour(properties, "colNotch", m_notch);
  // The result is ignored on purpose of keeping the present scaler when the key is missing.
  TakeValue(properties, "macroValueScaler", m_macro);
  TakeValue(properties, "microValueScaler", m_micro);
  auto* count = dynamic_cast<VFoundation::VValue*>(FindProperty(properties, "rotarySwitchPositionCount"));
  // Unlike the scalers, a missing count does not keep the present one but goes back to 2, a plain
  // two-way switch.
  m_rotaryPositions = count ? count->GetInt() : 2;
}

// Index 0 is the background, not the normal image of the knob; other indexes give null.
VImage* CtrlKnobStyle::GetImageAt(std::int32_t index) { return index == 0 ? m_background : nullptr; }

// Goes through ReplaceRetained so that the reference dropped by the destructor belongs to the
// image held at that time.
void CtrlKnobStyle::SetBackgroundImage(VImage* image) { ReplaceRetained(m_background, image); }

void CtrlKnobStyle::SetNeedleImage(VImage* image) { ReplaceRetained(m_needle, image); }

}  // namespace VCtrl
