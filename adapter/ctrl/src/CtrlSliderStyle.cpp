/*
 * Holds what a slider is drawn with: border, slider and fill colours, four images, a cursor,
 * option flags and a snap-step value. XML and property dictionaries are two separate routes in and
 * out, and each runs the CtrlStyle version first, which deals with the name and common flags. In
 * the dictionary route the option flags have no code of their own here: the loops in CtrlStyle
 * walk GetFlagName and pick up the names this class adds.
 */
#include "CtrlSliderStyle.h"

#include <new>

#include "PropertyText.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_sliderStyleRecord{nullptr};

VObject* MakeSliderStyle(VClass*) { return new (std::nothrow) CtrlSliderStyle(); }

}  // namespace

// The image parameters do not follow the order of the members: knobOn comes last, after both
// backing strips. All four share one type, so swapped arguments still compile. The fill colour and
// snap steps cannot be given here and keep their initial values until XML or a dictionary supplies
// them.
CtrlSliderStyle::CtrlSliderStyle(const VColour& border, const VColour& slider, std::uint32_t flags,
                                 VMouseCursor* cursor, VImage* knobOff, VImage* backingStrip, VImage* altBackingStrip,
                                 VImage* knobOn, VClass* record)
    : CtrlStyle(record ? record : CtrlSliderStyle::StaticClass(), flags),
      m_border(border),
      m_slider(slider),
      m_cursor(cursor),
      m_knobOff(knobOff),
      m_knobOn(knobOn),
      m_backingStrip(backingStrip),
      m_altBackingStrip(altBackingStrip) {
  // Each image that is set gets one reference here, matched by the Release in the destructor. Null
  // means no image and is skipped.
  for (VImage* image : {m_knobOff, m_knobOn, m_backingStrip, m_altBackingStrip})
    if (image) image->Retain();
}

CtrlSliderStyle::~CtrlSliderStyle() {
  for (VImage* image : {m_knobOff, m_knobOn, m_backingStrip, m_altBackingStrip})
    if (image) image->Release();
}

VClass* CtrlSliderStyle::StaticClass() {
  return VClass::Obtain(g_sliderStyleRecord, {"CtrlSliderStyle", &CtrlStyle::StaticClass, &MakeSliderStyle, nullptr,
                                              nullptr, sizeof(CtrlSliderStyle)});
}

bool CtrlSliderStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  file.SerializeFlag("optFlipDirection", &m_flags, kSliderFlipDirection, false);
  file.SerializeFlag("optHistogram", &m_flags, kSliderHistogram, false);
  file.SerializeFlag("optNoDrag", &m_flags, kSliderNoDrag, false);
  file.SerializeFlag("optShiftFineBehaviour", &m_flags, kSliderShiftFine, true);
  file.SerializeFlag("optScaleKnob", &m_flags, kSliderScaleKnob, false);
  file.SerializeImage("imKnobOff", &m_knobOff);
  file.SerializeImage("imKnobOn", &m_knobOn);
  file.SerializeImage("imBackingStrip", &m_backingStrip);
  file.SerializeImage("imAltBackingStrip", &m_altBackingStrip);
  SerializeColour(file, "colBorder", m_border);
  SerializeColour(file, "colSlider", m_slider);
  SerializeColour(file, "colFill", m_fill);
  file.SerializeObject("snapSteps", &m_snapSteps);
  return true;
}

// Continues the numbering of CtrlStyle, which names 1 to 3. The strings double as dictionary keys,
// so rewording one cuts off properties saved under it; the XML names are separate. Index 8 falls
// through to the base, whose empty string ends its property loops.
const char* CtrlSliderStyle::GetFlagName(std::int32_t index) {
  switch (index) {
    case 4:
      return "Flip dir";
    case 5:
      return "optHistogram";
    case 6:
      return "Scale fine";
    case 7:
      return "optScaleKnob";
    default:
      return CtrlStyle::GetFlagName(index);
  }
}

VFoundation::VDictionary* CtrlSliderStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyImageName(properties, "imKnobOff", m_knobOff);
  PutPropertyImageName(properties, "imKnobOn", m_knobOn);
  PutPropertyImageName(properties, "imBackingStrip", m_backingStrip);
  PutPropertyImageName(properties, "imAltBackingStrip", m_altBackingStrip);
  PutPropertyColour(properties, "colBorder", m_border);
  PutPropertyColour(properties, "colSlider", m_slider);
  PutPropertyColour(properties, "colFill", m_fill);
  VString key;
  key.SetString("snapSteps");
  // A copy goes into the dictionary, so that changing the entry there does not reach into the
  // style. The Release gives up this method's own reference once the entry is stored.
  VValue* steps = m_snapSteps.Copy();
  properties->SetObjectForKey(steps, &key);
  steps->Release();
  return properties;
}

void CtrlSliderStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  // Goes first because it clears all flag bits before reading them back.
  CtrlStyle::SetProperties(properties);
  ReplacePresentPropertyImage(properties, "imKnobOff", m_knobOff);
  ReplacePresentPropertyImage(properties, "imKnobOn", m_knobOn);
  ReplacePresentPropertyImage(properties, "imBackingStrip", m_backingStrip);
  ReplacePresentPropertyImage(properties, "imAltBackingStrip", m_altBackingStrip);
  TakePropertyColour(properties, "colBorder", m_border);
  TakePropertyColour(properties, "colSlider", m_slider);
  TakePropertyColour(properties, "colFill", m_fill);
  // An entry that is missing or is not a VValue leaves the present snap steps alone.
  if (auto* steps = dynamic_cast<VValue*>(FindProperty(properties, "snapSteps"))) m_snapSteps.SetValue(*steps);
}

// The pointer leads into the style itself and is good only while the style lives. The fill colour
// has no index; anything but 0 and 1 gives null.
const VColour* CtrlSliderStyle::GetColourAt(std::int32_t index) {
  switch (index) {
    case 0:
      return &m_border;
    case 1:
      return &m_slider;
    default:
      return nullptr;
  }
}

}  // namespace VCtrl
