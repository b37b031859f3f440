#include "CtrlStyle.h"

#include <new>

#include "VObjectArray.h"
#include "VString.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_record{nullptr};
VFoundation::VObjectArray* g_registry = nullptr;

VObject* MakeStyle(VClass*) { return new (std::nothrow) CtrlStyle(); }

std::uint32_t BitOf(std::int32_t index) { return 1u << ((index <= 0 ? 1 : index) - 1); }

}  // namespace

CtrlStyle::CtrlStyle(VClass* record, std::uint32_t flags)
    : VObject(record ? record : CtrlStyle::StaticClass()), m_flags(flags) {
  if (!g_registry) g_registry = new VFoundation::VObjectArray();
  if (!g_registry->ContainsObject(this)) g_registry->AddObject(this);
}

CtrlStyle::~CtrlStyle() {
  if (m_name) m_name->Release();
}

VClass* CtrlStyle::StaticClass() {
  return VClass::Obtain(g_record,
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

VString* CtrlStyle::GetName() const { return m_name ? m_name : VString::EmptyString(); }

void CtrlStyle::SetName(const char* name) {
  if (!name) return;
  if (!m_name) m_name = new VString();
  m_name->SetString(name);
}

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

}  // namespace VCtrl
