/*
 * Registers the semaphore class and closes the handle in m_handle on destruction. The constructor
 * creates no handle itself.
 */
#include "VSemaphore.h"

#include <new>

#include "win/sync_handles.h"

namespace VFoundation {

namespace {

VClassSlot g_semaphoreRecord{nullptr};

VObject* MakeSemaphore(VClass*) { return new (std::nothrow) VSemaphore(); }

}  // namespace

VClass* VSemaphore::StaticClass() {
  return VClass::Obtain(g_semaphoreRecord,
                        {"VSemaphore", &VObject::StaticClass, &MakeSemaphore, nullptr, nullptr, sizeof(VSemaphore)});
}

VSemaphore::VSemaphore(VClass* record) : VObject(record ? record : VSemaphore::StaticClass()) {}

VSemaphore::~VSemaphore() {
  // A semaphore that never received a handle has nothing to close.
  if (m_handle) win::CloseHandle(m_handle);
}

}  // namespace VFoundation
