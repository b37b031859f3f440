/*
 * Keeps a growable list of raw pointers and, when m_ownsItems is set, frees them in RemoveAll,
 * which the destructor also runs. It takes no lock.
 */
#include "VPtrArray.h"

#include <limits>
#include <new>

namespace VFoundation {

namespace {

VClassSlot g_ptrArrayRecord{nullptr};

// Arrays made through the class record own their items.
VObject* MakeOwningArray(VClass*) { return new (std::nothrow) VPtrArray(true); }

}  // namespace

VClass* VPtrArray::StaticClass() {
  return VClass::Obtain(g_ptrArrayRecord,
                        {"VPtrArray", &VObject::StaticClass, &MakeOwningArray, nullptr, nullptr, sizeof(VPtrArray)});
}

VPtrArray::VPtrArray(bool ownsItems, VClass* record)
    : VObject(record ? record : VPtrArray::StaticClass()), m_ownsItems(ownsItems) {}

VPtrArray::~VPtrArray() { RemoveAll(); }

bool VPtrArray::Append(void* item) {
  if (m_count == m_capacity) {
    // Checked before adding, so the capacity cannot overflow. A failed growth leaves the array as
    // it was.
    if (m_capacity > std::numeric_limits<std::int32_t>::max() - m_growStep) return false;
    std::int32_t capacity = m_capacity + m_growStep;
    auto* items = new (std::nothrow) void*[static_cast<std::size_t>(capacity)]();
    if (!items) return false;
    for (std::int32_t i = 0; i < m_count; ++i) items[i] = m_items[i];
    delete[] m_items;
    m_items = items;
    m_capacity = capacity;
  }
  m_items[m_count++] = item;
  return true;
}

void VPtrArray::RemoveAll() {
  if (!m_items) return;
  if (m_ownsItems) {
    // An owning array must hold a pointer only once, or it would be freed twice.
    for (std::int32_t i = 0; i < m_count; ++i) {
      if (m_items[i]) DeleteItem(m_items[i]);
    }
  }
  delete[] m_items;
  m_items = nullptr;
  m_count = 0;
  m_capacity = 0;
}

void* VPtrArray::ItemAt(std::int32_t index) const { return (index >= 0 && index < m_count) ? m_items[index] : nullptr; }

// Frees memory without running a destructor, so owned items must come from ::operator new and need
// no cleanup of their own.
void VPtrArray::DeleteItem(void* item) { ::operator delete(item); }

}  // namespace VFoundation
