/*
 * Common base of the control styles: an optional name, a word of flag bits and a process-wide
 * registry that each style joins in its constructor, which is how FindStyle can look one up by
 * name. Flags are addressed by a number starting at 1, and GetFlagName ties each number to a text.
 * GetProperties and SetProperties are driven by those texts, so a derived style takes part in both
 * by naming further numbers.
 */
#include "CtrlStyle.h"

#include <new>

#include "PropertyText.h"
#include "VDictionary.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_styleRecord{nullptr};
VFoundation::VObjectArray* g_registry = nullptr;

VObject* MakeStyle(VClass*) { return new (std::nothrow) CtrlStyle(); }

// Number 1 is the lowest bit, so 4 gives 1 << 3 = 8. Zero and negative numbers count as 1. Callers
// keep the number to 32 at most, since a shift by 32 or more is undefined for this type.
std::uint32_t BitOf(std::int32_t index) { return 1u << ((index <= 0 ? 1 : index) - 1); }

}  // namespace

CtrlStyle::CtrlStyle(VClass* record, std::uint32_t flags)
    : VObject(record ? record : CtrlStyle::StaticClass()), m_flags(flags) {
  // The registry is made by the first style constructed, so the lookup functions have to cope with
  // it still being null.
  if (!g_registry) g_registry = new VFoundation::VObjectArray();
  if (!g_registry->ContainsObject(this)) g_registry->AddObject(this);
}

CtrlStyle::~CtrlStyle() {
  if (m_name) m_name->Release();
}

VClass* CtrlStyle::StaticClass() {
  return VClass::Obtain(g_styleRecord,
                        {"CtrlStyle", &VObject::StaticClass, &MakeStyle, nullptr, nullptr, sizeof(CtrlStyle)});
}

const char* CtrlStyle::GetFlagName(std::int32_t index) {
  switch (index <= 0 ? 1 : index) {
    case 1:
      return "highlight";
    case 2:
      return "noDefaultDrawing";
    case 3:
      return "noMouseOverEvent";
    default:
      return "";
  }
}

bool CtrlStyle::GetFlag(std::int32_t index) {
  if (index > 32) return false;
  return (m_flags & BitOf(index)) != 0;
}

void CtrlStyle::SetFlag(bool on, std::int32_t index) {
  if (on && index <= 32) m_flags |= BitOf(index);
}

const VFoundation::VColour* CtrlStyle::GetColourAt(std::int32_t) { return nullptr; }

VFoundation::VImage* CtrlStyle::GetImageAt(std::int32_t) { return nullptr; }

// Not null by the style's own doing: a style without a name answers with the shared empty string.
// No reference is added for the caller.
VString* CtrlStyle::GetName() const { return m_name ? m_name : VString::EmptyString(); }

void CtrlStyle::SetName(const char* name) {
  if (!name) return;
  if (!m_name) m_name = new VString();
  m_name->SetString(name);
}

// Scans in registry order and returns the first match, so of two styles with the same name the
// earlier entry wins. Styles that were never named are passed over, and the caller gets no
// reference of its own.
CtrlStyle* CtrlStyle::FindStyle(const char* name) {
  if (!name || !g_registry) return nullptr;
  for (std::int32_t i = 0; i < g_registry->Count(); ++i) {
    auto* style = static_cast<CtrlStyle*>(g_registry->ObjectAtIndex(i));
    if (style && style->m_name && style->m_name->IsEqualToCString(name)) return style;
  }
  return nullptr;
}

void CtrlStyle::ClearRegistry() {
  if (g_registry) g_registry->RemoveAllObjects();
}

std::int32_t CtrlStyle::RegisteredCount() { return g_registry ? g_registry->Count() : 0; }

CtrlStyle* CtrlStyle::RegisteredAt(std::int32_t index) {
  return g_registry ? static_cast<CtrlStyle*>(g_registry->ObjectAtIndex(index)) : nullptr;
}

bool CtrlStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  VObject::SerializeAsXML(file);
  if (file.IsWriting()) {
    file.WriteString("name", *GetName());
  } else {
    VString name;
    // If no name can be read, the style keeps the one it has.
    if (file.ReadString("name", name)) SetName(name.CString());
  }
  file.SerializeFlag("highlight", &m_flags, kStyleHighlight, false);
  file.SerializeFlag("noDefaultDrawing", &m_flags, kStyleNoDefaultDrawing, false);
  file.SerializeFlag("noMouseOverEvent", &m_flags, kStyleNoMouseOverEvent, false);
  return true;
}

VFoundation::VDictionary* CtrlStyle::GetProperties() {
  auto* properties = new VFoundation::VDictionary();
  VString key;
  key.SetString("Style name");
  PutPropertyText(properties, &key, GetName()->CString());
  // Runs until the first empty name, so a gap in the numbering would hide every flag after it.
  // Numbers 0 and 1 both mean "highlight", which is merely stored twice with the same value.
  for (std::int32_t index = 0;; ++index) {
    const char* name = GetFlagName(index);
    if (!name || name[0] == '\0') break;
    auto* value = new VFoundation::VValue();
    value->SetBool(GetFlag(index));
    key.SetString(name);
    properties->SetObjectForKey(value, &key);
    value->Release();
  }
  return properties;
}

void CtrlStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  // SetFlag can only add bits, so the word starts at zero. A flag that is absent from the
  // dictionary or stored as false therefore ends up off, while a missing name changes nothing.
  m_flags = 0;
  for (std::int32_t index = 0;; ++index) {
    const char* name = GetFlagName(index);
    if (!name || name[0] == '\0') break;
    auto* value = dynamic_cast<VFoundation::VValue*>(FindProperty(properties, name));
    if (value && value->GetBool()) SetFlag(true, index);
  }
  if (const char* name = FindPropertyText(properties, "Style name")) SetName(name);
}

}  // namespace VCtrl
