/*
 * Sets up the runtime class record of the notification center, a direct child of VObject, and
 * constructs its instances.
 */
#include "VNotificationCenter.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_notificationCenterRecord{nullptr};

// The nothrow form turns a failed allocation into a null result instead of an exception.
VObject* MakeCenter(VClass*) { return new (std::nothrow) VNotificationCenter(); }

}  // namespace

VClass* VNotificationCenter::StaticClass() {
  return VClass::Obtain(g_notificationCenterRecord, {"VNotificationCenter", &VObject::StaticClass, &MakeCenter, nullptr,
                                                     nullptr, sizeof(VNotificationCenter)});
}

VNotificationCenter::VNotificationCenter() : VObject(VNotificationCenter::StaticClass()) {}

// The embedded array releases whatever it holds.
VNotificationCenter::~VNotificationCenter() = default;

}  // namespace VFoundation
