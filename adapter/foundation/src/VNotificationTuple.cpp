/*
 * Ties the tuple to its runtime class record, a direct child of VObject. The record is registered
 * without a factory function.
 */
#include "VNotificationTuple.h"

namespace VFoundation {

namespace {

VClassSlot g_notificationTupleRecord{nullptr};

}  // namespace

VClass* VNotificationTuple::StaticClass() {
  return VClass::Obtain(g_notificationTupleRecord, {"VNotificationTuple", &VObject::StaticClass, nullptr, nullptr,
                                                    nullptr, sizeof(VNotificationTuple)});
}

VNotificationTuple::VNotificationTuple() : VObject(VNotificationTuple::StaticClass()) {}

VNotificationTuple::~VNotificationTuple() = default;

}  // namespace VFoundation
