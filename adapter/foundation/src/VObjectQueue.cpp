/*
 * Registers the class record of the queue and builds each queue around an embedded VObjectArray.
 */
#include "VObjectQueue.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_objectQueueRecord{nullptr};

VObject* MakeObjectQueue(VClass*) { return new (std::nothrow) VObjectQueue(); }

}  // namespace

VClass* VObjectQueue::StaticClass() {
  return VClass::Obtain(g_objectQueueRecord, {"VObjectQueue", &VObject::StaticClass, &MakeObjectQueue, nullptr, nullptr,
                                              sizeof(VObjectQueue)});
}

// The member array gets the VObjectArray record explicitly, the same one its constructor would
// choose for null.
VObjectQueue::VObjectQueue() : VObject(VObjectQueue::StaticClass()), m_items(VObjectArray::StaticClass()) {}

// The embedded array releases the items.
VObjectQueue::~VObjectQueue() = default;

}  // namespace VFoundation
