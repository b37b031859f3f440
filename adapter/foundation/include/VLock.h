#pragma once
// A count and an unnamed semaphore of initial and maximum count 1. Only made and destroyed.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VLock : public VObject {
 public:
  explicit VLock(VClass* record = nullptr);
  ~VLock() override;
  VLock(const VLock&) = delete;
  VLock& operator=(const VLock&) = delete;

  static VClass* StaticClass();

  std::int32_t GetCount() const { return m_count; }
  void* GetHandle() const { return m_handle; }

 private:
  std::int32_t m_count = 0;
  void* m_handle;
};

}  // namespace VFoundation
