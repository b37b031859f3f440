/*
 * Keeps a resizable run of floats inside a VData, with m_values pointing straight into its bytes.
 * SetCount is the one place shown here that grows the storage, and it zeroes the added elements.
 */
#include "VFloatVector.h"

#include <new>

#include "VData.h"
#include "VException.h"

namespace VFoundation {

namespace {

VClassSlot g_floatVectorRecord{nullptr};

VObject* MakeVector(VClass*) { return new (std::nothrow) VFloatVector(); }

}  // namespace

VClass* VFloatVector::StaticClass() {
  return VClass::Obtain(g_floatVectorRecord,
                        {"VFloatVector", &VObject::StaticClass, &MakeVector, nullptr, nullptr, sizeof(VFloatVector)});
}

VFloatVector::VFloatVector(std::uint32_t count)
    : VObject(VFloatVector::StaticClass()), m_storage(new (std::nothrow) VData()) {
  SetCount(count);
}

VFloatVector::~VFloatVector() {
  if (m_storage) m_storage->Release();
  m_storage = nullptr;
  m_values = nullptr;
  m_count = 0;
}

bool VFloatVector::SetCount(std::uint32_t count) {
  // Shrinking only lowers the count; the storage and pointer stay. After going from 8 to 4 and
  // back to 8, elements 4 to 7 are zeroed below, so old values do not return.
  if (count <= m_count) {
    m_count = count;
    return true;
  }
  // The byte length is a 32-bit number: a count beyond it cannot be held.
  bool grown = false;
  if (m_storage && count <= kMaxCount) {
    try {
      grown = m_storage->SetLength(count * static_cast<std::uint32_t>(sizeof(float)), true);
    } catch (const VException&) {
      grown = false;
    }
  }
  if (!grown) {
    m_count = 0;
    return false;
  }
  // SetLength may have moved the bytes, so the pointer is fetched again before use.
  m_values = reinterpret_cast<float*>(m_storage->GetBytes());
  for (std::uint32_t i = m_count; i < count; ++i) m_values[i] = 0.0f;
  m_count = count;
  return true;
}

}  // namespace VFoundation
