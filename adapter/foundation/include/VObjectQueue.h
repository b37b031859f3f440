#pragma once
// A queue of objects that exists to be made by name: it has no operations of its own.
#include <cstdint>

#include "VObjectArray.h"
#include "VObject.h"

namespace VFoundation {

class VObjectQueue : public VObject {
 public:
  VObjectQueue();
  ~VObjectQueue() override;
  VObjectQueue(const VObjectQueue&) = delete;
  VObjectQueue& operator=(const VObjectQueue&) = delete;

  static VClass* StaticClass();

  // The items, released with the queue.
  VObjectArray& Items() { return m_items; }

 private:
  VObjectArray m_items;
};

}  // namespace VFoundation
