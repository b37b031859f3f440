/*
 * Holds one entry of a scrolling box: a reference-counted object that is either an image or a
 * text, with a colour and an alignment. The kind is settled when the object is taken in or read
 * from XML, and the height and the image test then go by that kind. The item keeps one reference
 * to its object, which the destructor or a new read gives up.
 */
#include "CtrlAutoScrollBoxItem.h"

#include <cstring>
#include <new>

#include "PropertyText.h"
#include "VException.h"
#include "VImage.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_autoScrollBoxItemRecord{nullptr};

VObject* MakeItem(VClass*) { return CtrlAutoScrollBoxItem::MakeEmpty(); }

constexpr std::int32_t kKindText = 0;
constexpr std::int32_t kKindImage = 1;
constexpr std::int32_t kTextHeight = 12;

// An alignment that is neither centre nor right is written as "left", which is also what reading
// falls back to.
const char* AlignmentName(std::int32_t alignment) {
  switch (alignment) {
    case kScrollAlignCentre:
      return "center";
    case kScrollAlignRight:
      return "right";
    default:
      return "left";
  }
}

}  // namespace

CtrlAutoScrollBoxItem::CtrlAutoScrollBoxItem() : VObject(CtrlAutoScrollBoxItem::StaticClass()) {}

CtrlAutoScrollBoxItem::CtrlAutoScrollBoxItem(VObject* object, const VColour& colour, std::int32_t alignment)
    : VObject(CtrlAutoScrollBoxItem::StaticClass()), m_colour(colour), m_alignment(alignment) {
  // Checked before the object is stored or retained, so a null leaves nothing to give back.
  if (!object)
    throw VFoundation::VException(0, this, "CtrlAutoScrollBoxItem::CtrlAutoScrollBoxItem(VObject *) - Object is NULL");
  m_object = object;
  m_object->Retain();
  // Whatever is not an image counts as text, so the kind alone does not prove that the object is a
  // VString.
  m_kind = dynamic_cast<VFoundation::VImage*>(object) ? kKindImage : kKindText;
}

CtrlAutoScrollBoxItem::~CtrlAutoScrollBoxItem() {
  if (m_object) m_object->Release();
}

CtrlAutoScrollBoxItem* CtrlAutoScrollBoxItem::MakeEmpty() { return new (std::nothrow) CtrlAutoScrollBoxItem(); }

VClass* CtrlAutoScrollBoxItem::StaticClass() {
  return VClass::Obtain(g_autoScrollBoxItemRecord, {"CtrlAutoScrollBoxItem", &VObject::StaticClass, &MakeItem, nullptr,
                                                    nullptr, sizeof(CtrlAutoScrollBoxItem)});
}

bool CtrlAutoScrollBoxItem::SerializeAsXML(VFoundation::VXMLFile& file) {
  if (file.IsWriting()) {
    SerializeColour(file, "colText", m_colour);
    file.WriteInt("type", m_kind);
    if (auto* image = dynamic_cast<VFoundation::VImage*>(m_object)) {
      file.WriteImage("scroll_box_item", image);
    } else if (auto* text = dynamic_cast<VString*>(m_object)) {
      file.WriteString("scroll_box_item", *text);
    }
    file.WriteCString("align", AlignmentName(m_alignment));
    return true;
  }
  const char* align = nullptr;
  // Set before the attribute is looked up, so a missing or unknown align ends as left and not as
  // the earlier value.
  m_alignment = kScrollAlignLeft;
  if (file.ReadCString("align", align)) {
    if (std::strcmp(align, "center") == 0) m_alignment = kScrollAlignCentre;
    if (std::strcmp(align, "right") == 0) m_alignment = kScrollAlignRight;
  }
  if (m_object) m_object->Release();
  m_object = nullptr;
  // If ReadInt leaves this untouched, -1 differs from kKindImage and the text branch runs.
  std::int32_t type = -1;
  file.ReadInt("type", type);
  if (type == kKindImage) {
    VFoundation::VImage* image = nullptr;
    file.ReadImage("scroll_box_item", &image);
    m_object = image;
    m_kind = kKindImage;
  } else {
    auto* text = new VString();
    file.ReadString("scroll_box_item", *text);
    m_object = text;
    m_kind = kKindText;
    SerializeColour(file, "colText", m_colour);
  }
  return true;
}

void CtrlAutoScrollBoxItem::SetAlignment(std::int32_t alignment) { m_alignment = alignment; }

void CtrlAutoScrollBoxItem::SetColour(const VColour& colour) { m_colour = colour; }

bool CtrlAutoScrollBoxItem::IsImage() const { return m_kind == kKindImage; }

std::int32_t CtrlAutoScrollBoxItem::GetAlignment() const { return m_alignment; }

VColour& CtrlAutoScrollBoxItem::GetColour() { return m_colour; }

VObject* CtrlAutoScrollBoxItem::GetObject() const { return m_object; }

// An image item with no image behind it has height 0; a text is 12 high whatever its length.
std::int32_t CtrlAutoScrollBoxItem::Height() const {
  if (m_kind == kKindImage) {
    auto* image = dynamic_cast<VFoundation::VImage*>(m_object);
    return image ? image->GetHeight() : 0;
  }
  return kTextHeight;
}

}  // namespace VCtrl
