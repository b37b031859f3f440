#pragma once
// A semaphore holder whose handle stays null. Only made and destroyed.
#include "VObject.h"

namespace VFoundation {

class VSemaphore : public VObject {
 public:
  explicit VSemaphore(VClass* record = nullptr);
  ~VSemaphore() override;
  VSemaphore(const VSemaphore&) = delete;
  VSemaphore& operator=(const VSemaphore&) = delete;

  static VClass* StaticClass();

  void* GetHandle() const { return m_handle; }

 private:
  void* m_handle = nullptr;
};

}  // namespace VFoundation
