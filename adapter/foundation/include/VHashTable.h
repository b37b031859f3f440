#pragma once
// A hash table that exists to be made by name: it stores nothing in this system.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VHashTable : public VObject {
 public:
  VHashTable();
  ~VHashTable() override;
  VHashTable(const VHashTable&) = delete;
  VHashTable& operator=(const VHashTable&) = delete;

  static VClass* StaticClass();

  std::int32_t Count() const { return m_count; }
  std::int32_t Capacity() const { return m_capacity; }
  std::int32_t GetGrowStep() const { return m_growStep; }

 private:
  void** m_buckets = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = 0;
  std::int32_t m_growStep = 32;
};

}  // namespace VFoundation
