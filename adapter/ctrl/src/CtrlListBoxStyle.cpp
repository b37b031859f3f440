/*
 * Holds the look of a list box: text, highlight and border colours, plus a counted reference to
 * the style its slider is made with. The colours travel through XML and property dictionaries
 * under the same keys, after the base class has handled its own part. The slider style goes
 * through XML only.
 */
#include "CtrlListBoxStyle.h"

#include <new>

#include "CtrlSliderStyle.h"
#include "PropertyText.h"
#include "VDictionary.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_listBoxStyleRecord{nullptr};

VObject* MakeListBoxStyle(VClass*) { return new (std::nothrow) CtrlListBoxStyle(); }

}  // namespace

CtrlListBoxStyle::CtrlListBoxStyle(CtrlSliderStyle* sliderStyle, std::uint32_t flags, VClass* record)
    : CtrlStyle(record ? record : CtrlListBoxStyle::StaticClass(), flags), m_sliderStyle(sliderStyle) {
  // Null is allowed and means no slider style; otherwise the reference taken here is returned in
  // the destructor.
  if (m_sliderStyle) m_sliderStyle->Retain();
}

CtrlListBoxStyle::~CtrlListBoxStyle() {
  if (m_sliderStyle) m_sliderStyle->Release();
}

VClass* CtrlListBoxStyle::StaticClass() {
  return VClass::Obtain(g_listBoxStyleRecord, {"CtrlListBoxStyle", &CtrlStyle::StaticClass, &MakeListBoxStyle, nullptr,
                                               nullptr, sizeof(CtrlListBoxStyle)});
}

bool CtrlListBoxStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  SerializeColour(file, "colText", m_text);
  SerializeColour(file, "colHighlight", m_highlight);
  SerializeColour(file, "colBorder", m_border);
  // A style writes its own name over the element's, so the slider style is read back as
  // the one slider style inside this one, whatever its name.
  if (file.IsWriting()) {
    if (m_sliderStyle) file.WriteObject("sliderStyle", m_sliderStyle);
  } else if (m_sliderStyle) {
    // An existing slider style is filled in place, so sliders already using the object keep a
    // valid pointer.
    file.ReadObject(nullptr, m_sliderStyle);
  } else {
    // No Retain follows: the reference that comes with the new object is the one the destructor
    // releases. The pointer ends up null if the result is not a slider style.
    m_sliderStyle = dynamic_cast<CtrlSliderStyle*>(file.ReadNewObjectOfClass(nullptr, CtrlSliderStyle::StaticClass()));
  }
  return true;
}

VFoundation::VDictionary* CtrlListBoxStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  PutPropertyColour(properties, "colBorder", m_border);
  PutPropertyColour(properties, "colHighlight", m_highlight);
  PutPropertyColour(properties, "colText", m_text);
  return properties;
}

void CtrlListBoxStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  TakePropertyColour(properties, "colBorder", m_border);
  TakePropertyColour(properties, "colHighlight", m_highlight);
  TakePropertyColour(properties, "colText", m_text);
}

const VColour* CtrlListBoxStyle::GetColourAt(std::int32_t index) {
  // The border colour has no index here, and null marks an index without a colour. The pointers
  // lead into the style itself, so writing through them changes it, and they last only as long as
  // it does.
  switch (index) {
    case 0:
      return &m_highlight;
    case 1:
      return &m_text;
    default:
      return nullptr;
  }
}

}  // namespace VCtrl
