/*
 * Wraps an unnamed Windows mutex in a reference-counted object: the constructor creates the kernel
 * handle and the destructor closes it.
 */
#include "VMutex.h"

#include <new>

#include "win/sync_handles.h"

namespace VFoundation {

namespace {

VClassSlot g_mutexRecord{nullptr};

VObject* MakeMutex(VClass*) { return new (std::nothrow) VMutex(); }

}  // namespace

VClass* VMutex::StaticClass() {
  return VClass::Obtain(g_mutexRecord, {"VMutex", &VObject::StaticClass, &MakeMutex, nullptr, nullptr, sizeof(VMutex)});
}

VMutex::VMutex(VClass* record)
    : VObject(record ? record : VMutex::StaticClass()), m_handle(win::CreateMutex(nullptr, win::FALSE, nullptr)) {}

VMutex::~VMutex() {
  // CreateMutex gives null on failure, and then there is nothing to close.
  if (m_handle) win::CloseHandle(m_handle);
}

}  // namespace VFoundation
