/*
 * Registers the hash table class and ends a table's life by freeing its bucket array.
 */
#include "VHashTable.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_hashTableRecord{nullptr};

VObject* MakeHashTable(VClass*) { return new (std::nothrow) VHashTable(); }

}  // namespace

VClass* VHashTable::StaticClass() {
  return VClass::Obtain(g_hashTableRecord,
                        {"VHashTable", &VObject::StaticClass, &MakeHashTable, nullptr, nullptr, sizeof(VHashTable)});
}

VHashTable::VHashTable() : VObject(VHashTable::StaticClass()) {}

VHashTable::~VHashTable() {
  // Deleting null does nothing, so a table without buckets needs no test. The array has to come
  // from new[].
  delete[] m_buckets;
  m_buckets = nullptr;
  m_count = 0;
  m_capacity = 0;
}

}  // namespace VFoundation
