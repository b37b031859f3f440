#pragma once
// A recursive lock that can be shared by reference count: the lock of every container,
// logger and class pool.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VCriticalSection : public VObject {
 public:
  explicit VCriticalSection(VClass* record = nullptr);
  ~VCriticalSection() override;

  VCriticalSection(const VCriticalSection&) = delete;
  VCriticalSection& operator=(const VCriticalSection&) = delete;

  static VClass* StaticClass();

  // Both do nothing when the section could not be allocated.
  void Lock();
  void Unlock();
  // Tries every 5 ms while the time-out (in ms) lasts; 0 or less is one try without waiting.
  bool TryLock(std::int32_t timeoutMs);

 private:
  struct Section;
  Section* m_section;
};

}  // namespace VFoundation
