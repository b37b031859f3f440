/*
 * Ties a semaphore handle to the lifetime of a lock object, from constructor to destructor.
 */
#include "VLock.h"

#include <new>

#include "win/sync_handles.h"

namespace VFoundation {

namespace {

VClassSlot g_lockRecord{nullptr};

VObject* MakeLock(VClass*) { return new (std::nothrow) VLock(); }

}  // namespace

VClass* VLock::StaticClass() {
  return VClass::Obtain(g_lockRecord, {"VLock", &VObject::StaticClass, &MakeLock, nullptr, nullptr, sizeof(VLock)});
}

// An initial and maximum count of 1 means the lock starts free and admits one holder at a time.
VLock::VLock(VClass* record)
    : VObject(record ? record : VLock::StaticClass()), m_handle(win::CreateSemaphore(nullptr, 1, 1, nullptr)) {}

VLock::~VLock() {
  if (m_handle) win::CloseHandle(m_handle);
}

}  // namespace VFoundation
