/*
 * Registers a class under the name VFloatVectorMapXY, so that instances can also be made through
 * its class record; construction and destruction add no work beyond that of the base class and the
 * members.
 */
#include "VFloatVectorMapXY.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_floatVectorMapXYRecord{nullptr};

VObject* MakeFloatVectorMapXY(VClass*) { return new (std::nothrow) VFloatVectorMapXY(); }

}  // namespace

VClass* VFloatVectorMapXY::StaticClass() {
  return VClass::Obtain(g_floatVectorMapXYRecord, {"VFloatVectorMapXY", &VObject::StaticClass, &MakeFloatVectorMapXY,
                                                   nullptr, nullptr, sizeof(VFloatVectorMapXY)});
}

VFloatVectorMapXY::VFloatVectorMapXY() : VObject(VFloatVectorMapXY::StaticClass()) {}

// Members go in reverse order: y first, then x.
VFloatVectorMapXY::~VFloatVectorMapXY() = default;

}  // namespace VFoundation
