#pragma once
// One reference to an object for the length of a call that may remove it or throw.
#include "VObject.h"

namespace VCtrl {

class HeldObject {
 public:
  explicit HeldObject(VFoundation::VObject* object) : m_object(object) {
    if (m_object) m_object->Retain();
  }
  ~HeldObject() {
    if (m_object) m_object->Release();
  }
  HeldObject(const HeldObject&) = delete;
  HeldObject& operator=(const HeldObject&) = delete;

 private:
  VFoundation::VObject* m_object;
};

}  // namespace VCtrl
