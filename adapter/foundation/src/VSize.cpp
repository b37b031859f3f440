/*
 * Wraps a width and height pair as an object, with copying, comparison by value and conversion to
 * and from binary files and XML.
 */
#include "VSize.h"

#include <cstdint>
#include <new>

#include "VAIFile.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_sizeRecord{nullptr};

VObject* MakeSize(VClass*) { return new (std::nothrow) VSize(); }

}  // namespace

VClass* VSize::StaticClass() {
  return VClass::Obtain(g_sizeRecord, {"VSize", &VObject::StaticClass, &MakeSize, nullptr, nullptr, sizeof(VSize)});
}

VSize::VSize() : VObject(VSize::StaticClass()) {}

VSize::VSize(const SSize& size) : VObject(VSize::StaticClass()), m_size(size) {}

VSize::~VSize() = default;

// Copies the value only; the new object has its own reference count, and null means out of memory.
VSize* VSize::Copy() { return new (std::nothrow) VSize(m_size); }

// Width goes before height in both branches, because the values are stored without names.
void VSize::Serialize(VAIFile& file) {
  if (file.IsReading()) {
    m_size.width = static_cast<std::int32_t>(file.Read32());
    m_size.height = static_cast<std::int32_t>(file.Read32());
  } else {
    file.Write32(static_cast<std::uint32_t>(m_size.width)).Write32(static_cast<std::uint32_t>(m_size.height));
  }
}

bool VSize::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  file.SerializeInt("width", &m_size.width);
  file.SerializeInt("height", &m_size.height);
  return true;
}

VString VSize::Description() {
  VString text;
  text.Format("[%s] width:%i height:%i", GetClass() ? GetClassName() : "<nil>", m_size.width, m_size.height);
  return text;
}

// Equal means the same width and height in an object of exactly the VSize class: null and objects
// of derived classes give false, and the check also makes the cast valid.
bool VSize::IsEqual(VObject* other) {
  if (!other || other->GetClass() != VSize::StaticClass()) return false;
  const SSize& theirs = static_cast<VSize*>(other)->m_size;
  return theirs.width == m_size.width && theirs.height == m_size.height;
}

}  // namespace VFoundation
