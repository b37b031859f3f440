/*
 * Root of the object model: it ties an instance to a class record and keeps an atomic reference
 * count that starts at 1. Constructors count the instance on its record and the destructor counts
 * it off again; the Release that brings the count to zero destroys the object. Copy, Description
 * and IsEqual are plain defaults that derived classes replace.
 */
#include "VObject.h"

#include <cstdint>

#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {
VClassSlot g_objectRecord{nullptr};
}

VClass* VObject::StaticClass() {
  return VClass::Obtain(g_objectRecord, {"VObject", nullptr, nullptr, nullptr, nullptr, sizeof(VObject)});
}

VObject::VObject(VClass* record) : m_class(record ? record : VObject::StaticClass()), m_refCount(1) {
  if (m_class) m_class->CountConstructed();
}

// The copy shares the class record but starts with its own count of 1, since holders of the source
// hold nothing of the copy.
VObject::VObject(const VObject& other) : m_class(other.m_class), m_refCount(1) {
  if (m_class) m_class->CountConstructed();
}

VObject::~VObject() {
  if (m_class) m_class->CountDestroyed();
}

std::int32_t VObject::Retain() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t VObject::Release() {
  // Acquire-release order makes writes by threads that let go earlier visible to the one that
  // destroys the object.
  std::int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
#ifdef FOUNDATION_PROBE_REVISION
  if (CountBits(count) == 0) Delete();
#else
  if (count == 0) delete this;
#endif
  // The object may be gone by now, so only the local count is used.
  return count;
}

#ifdef FOUNDATION_PROBE_REVISION
void VObject::Delete() { delete this; }
#endif

// Asks the record for a fresh instance and carries no field over, so a class with state needs its
// own Copy.
VObject* VObject::Copy() { return m_class ? m_class->CreateInstance() : nullptr; }

void VObject::Serialize(VAIFile&) {}

bool VObject::SerializeAsXML(VXMLFile& file) { return file.IsReading(); }

VString VObject::Description() {
  VString text("[");
  text.Append(GetClassName()).Append("]");
  return text;
}

std::uint32_t VObject::Hash() {
  // Both halves of a 64-bit address count, so that distinct objects rarely collide.
  auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
  return static_cast<std::uint32_t>(address ^ (address >> 32));
}

bool VObject::IsEqual(VObject* other) { return other == this; }

const char* VObject::GetClassName() const { return m_class ? m_class->GetName() : ""; }

bool VObject::IsKindOfClass(const VClass* record) const { return m_class && m_class->IsSubclassOf(record); }

VObject* VObject::CopyFrom(VObject*) { return this; }

}  // namespace VFoundation
