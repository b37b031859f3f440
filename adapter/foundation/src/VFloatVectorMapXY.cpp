#include "VFloatVectorMapXY.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_record{nullptr};

VObject* Make(VClass*) { return new (std::nothrow) VFloatVectorMapXY(); }

}  // namespace

VClass* VFloatVectorMapXY::StaticClass() {
  return VClass::Obtain(
      g_record, {"VFloatVectorMapXY", &VObject::StaticClass, &Make, nullptr, nullptr, sizeof(VFloatVectorMapXY)});
}

VFloatVectorMapXY::VFloatVectorMapXY() : VObject(VFloatVectorMapXY::StaticClass()) {}

// Members go in reverse order: y first, then x.
VFloatVectorMapXY::~VFloatVectorMapXY() = default;

}  // namespace VFoundation
