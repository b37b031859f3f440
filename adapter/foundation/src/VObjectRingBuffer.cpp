#include "VObjectRingBuffer.h"

namespace VFoundation {

namespace {

VClassSlot g_record{nullptr};

}  // namespace

VClass* VObjectRingBuffer::StaticClass() {
  return VClass::Obtain(
      g_record, {"VObjectRingBuffer", &VObject::StaticClass, nullptr, nullptr, nullptr, sizeof(VObjectRingBuffer)});
}

VObjectRingBuffer::VObjectRingBuffer() : VObject(VObjectRingBuffer::StaticClass()) {}

VObjectRingBuffer::~VObjectRingBuffer() = default;

}  // namespace VFoundation
