#pragma once
// A ring buffer of objects. The class exists as a record only: it has no factory
// and nothing in this system makes one.
#include "VObject.h"

namespace VFoundation {

class VObjectRingBuffer : public VObject {
 public:
  static VClass* StaticClass();

 protected:
  VObjectRingBuffer();
  ~VObjectRingBuffer() override;
};

}  // namespace VFoundation
