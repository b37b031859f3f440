#include "VNotificationTuple.h"

namespace VFoundation {

namespace {

VClassSlot g_record{nullptr};

}  // namespace

VClass* VNotificationTuple::StaticClass() {
  return VClass::Obtain(
      g_record, {"VNotificationTuple", &VObject::StaticClass, nullptr, nullptr, nullptr, sizeof(VNotificationTuple)});
}

VNotificationTuple::VNotificationTuple() : VObject(VNotificationTuple::StaticClass()) {}

VNotificationTuple::~VNotificationTuple() = default;

}  // namespace VFoundation
