/*
 * A CtrlStyle for tab panels that adds a fixed row of kObjectSlots object references. SetObjectAt
 * swaps a slot's reference through ReplaceRetained, and the destructor releases whatever the slots
 * still hold. An index outside the row reads as null and is ignored on writing; GetObjectAt adds
 * no reference for the caller.
 */
#include "CtrlTabPanelStyle.h"

#include <new>

#include "PropertyText.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tabPanelStyleRecord{nullptr};

VObject* MakeTabPanelStyle(VClass*) { return new (std::nothrow) CtrlTabPanelStyle(); }

}  // namespace

CtrlTabPanelStyle::CtrlTabPanelStyle(std::uint32_t flags, VClass* record)
    : CtrlStyle(record ? record : CtrlTabPanelStyle::StaticClass(), flags) {}

CtrlTabPanelStyle::~CtrlTabPanelStyle() {
  for (VObject* object : m_objects)
    if (object) object->Release();
}

VClass* CtrlTabPanelStyle::StaticClass() {
  return VClass::Obtain(g_tabPanelStyleRecord, {"CtrlTabPanelStyle", &CtrlStyle::StaticClass, &MakeTabPanelStyle,
                                                nullptr, nullptr, sizeof(CtrlTabPanelStyle)});
}

VObject* CtrlTabPanelStyle::GetObjectAt(std::int32_t index) const {
  return index >= 0 && index < kObjectSlots ? m_objects[index] : nullptr;
}

void CtrlTabPanelStyle::SetObjectAt(std::int32_t index, VObject* object) {
  if (index < 0 || index >= kObjectSlots) return;
  ReplaceRetained(m_objects[index], object);
}

}  // namespace VCtrl
