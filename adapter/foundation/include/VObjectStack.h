#pragma once
// A stack of objects that exists to be made by name: it has no operations of its own.
#include <cstdint>

#include "VObjectArray.h"
#include "VObject.h"

namespace VFoundation {

class VObjectStack : public VObject {
 public:
  VObjectStack();
  ~VObjectStack() override;
  VObjectStack(const VObjectStack&) = delete;
  VObjectStack& operator=(const VObjectStack&) = delete;

  static VClass* StaticClass();

  // The items, released with the stack.
  VObjectArray& Items() { return m_items; }

 private:
  VObjectArray m_items;
};

}  // namespace VFoundation
