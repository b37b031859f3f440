#pragma once
// A pooled record of one file's information. Released records go back to the class
// pool and come out again with their old contents; both ways wait for the pool lock.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VFileInfo : public VObject {
 public:
  static constexpr std::uint32_t kBufferSize = 260;

  VFileInfo();
  ~VFileInfo() override;
  VFileInfo(const VFileInfo&) = delete;
  VFileInfo& operator=(const VFileInfo&) = delete;

  static VClass* StaticClass();

  // The last pooled record, unchanged, or a new one. The caller releases it.
  static VFileInfo* Create();
  // Records waiting in the pool.
  static std::int32_t PooledCount();

  // VObject: the last reference pools the record instead of freeing it.
  std::int32_t Release() override;

  char* Buffer() { return m_buffer; }
  std::uint8_t& Flag(int which) { return m_flags[which]; }
  std::int32_t GetValue() const { return m_value; }
  void SetValue(std::int32_t value) { m_value = value; }

 private:
  friend class ObjectPool;

  char m_buffer[kBufferSize] = {};
  std::uint8_t m_flags[3] = {};
  std::int32_t m_value = 0;
  bool m_inPool = false;
};

}  // namespace VFoundation
