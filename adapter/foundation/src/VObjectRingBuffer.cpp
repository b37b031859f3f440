/*
 * Ties the ring buffer to its runtime class record, whose parent is VObject. No factory function
 * is registered for it.
 */
#include "VObjectRingBuffer.h"

namespace VFoundation {

namespace {

VClassSlot g_objectRingBufferRecord{nullptr};

}  // namespace

VClass* VObjectRingBuffer::StaticClass() {
  return VClass::Obtain(g_objectRingBufferRecord, {"VObjectRingBuffer", &VObject::StaticClass, nullptr, nullptr,
                                                   nullptr, sizeof(VObjectRingBuffer)});
}

VObjectRingBuffer::VObjectRingBuffer() : VObject(VObjectRingBuffer::StaticClass()) {}

VObjectRingBuffer::~VObjectRingBuffer() = default;

}  // namespace VFoundation
