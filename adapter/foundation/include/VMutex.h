#pragma once
// An unnamed operating-system mutex, not initially owned. Only made and destroyed.
#include "VObject.h"

namespace VFoundation {

class VMutex : public VObject {
 public:
  explicit VMutex(VClass* record = nullptr);
  ~VMutex() override;
  VMutex(const VMutex&) = delete;
  VMutex& operator=(const VMutex&) = delete;

  static VClass* StaticClass();

  void* GetHandle() const { return m_handle; }

 private:
  void* m_handle;
};

}  // namespace VFoundation
