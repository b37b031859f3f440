/*
 * Carries a name and two integers as one reference-counted object. Setters and getters work
 * straight on the members without a lock, so threads sharing a notification must agree on their
 * own order.
 */
#include "VNotification.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_notificationRecord{nullptr};

VObject* MakeNotification(VClass*) {
  auto* notification = new (std::nothrow) VNotification();
  return notification ? static_cast<VObject*>(notification) : nullptr;
}

}  // namespace

VClass* VNotification::StaticClass() {
  return VClass::Obtain(g_notificationRecord, {"VNotification", &VObject::StaticClass, &MakeNotification, nullptr,
                                               nullptr, sizeof(VNotification)});
}

VNotification::VNotification() : VObject(VNotification::StaticClass()) {}

// The registration holder lets go first, then the name, then the VObject part.
VNotification::~VNotification() = default;

// The text is copied, so the caller's string may change or go afterwards.
void VNotification::SetName(const VString& name) { m_name.Assign(name); }

void VNotification::SetFirstInt(std::int32_t value) { m_firstInt = value; }

void VNotification::SetSecondInt(std::int32_t value) { m_secondInt = value; }

// Hands out the member itself: the pointer is good only while the notification lives.
VString* VNotification::GetName() { return &m_name; }

std::int32_t VNotification::GetFirstInt() { return m_firstInt; }

std::int32_t VNotification::GetSecondInt() { return m_secondInt; }

}  // namespace VFoundation
