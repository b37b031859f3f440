#include "VObjectQueue.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_record{nullptr};

VObject* Make(VClass*) { return new (std::nothrow) VObjectQueue(); }

}  // namespace

VClass* VObjectQueue::StaticClass() {
  return VClass::Obtain(g_record,
                        {"VObjectQueue", &VObject::StaticClass, &Make, nullptr, nullptr, sizeof(VObjectQueue)});
}

VObjectQueue::VObjectQueue() : VObject(VObjectQueue::StaticClass()), m_items(VObjectArray::StaticClass()) {}

// The embedded array releases the items.
VObjectQueue::~VObjectQueue() = default;

}  // namespace VFoundation
