/*
 * Carries an error id, the object it came from and a description, and can be thrown by value.
 * Construction, including copy construction, also sets a process-wide flag that WasRaised reads.
 * The flag stays set until SetRaised(false) is called.
 */
#include "VException.h"

#include <atomic>
#include <new>

namespace VFoundation {

namespace {

VClassSlot g_exceptionRecord{nullptr};
std::atomic<bool> g_raised{false};

VObject* MakeException(VClass*) { return new (std::nothrow) VException(); }

}  // namespace

VClass* VException::StaticClass() {
  return VClass::Obtain(g_exceptionRecord,
                        {"VException", &VObject::StaticClass, &MakeException, nullptr, nullptr, sizeof(VException)});
}

VException::VException(std::int32_t id, VObject* source, const char* description, VClass* record)
    : VObject(record ? record : VException::StaticClass()), m_id(id), m_source(source), m_description(description) {
  SetRaised(true);
}

VException::VException(const VException& other)
    : VObject(other), m_id(other.m_id), m_source(other.m_source), m_description(other.m_description) {
  // Copying an exception after the flag was cleared sets it again.
  SetRaised(true);
}

// Assignment replaces only the three payload fields; the base object and the raised flag are left
// alone.
VException& VException::operator=(const VException& other) {
  m_id = other.m_id;
  m_source = other.m_source;
  m_description.Assign(other.m_description);
  return *this;
}

VException::~VException() = default;

VString VException::Description() {
  VString text;
  text.Format("Exception id: %i src: %s descr: %s", m_id, m_source ? m_source->GetClassName() : "Unknown",
              m_description.CString());
  return text;
}

// Relaxed order is enough for a lone flag, but seeing it set guarantees nothing about other data.
bool VException::WasRaised() { return g_raised.load(std::memory_order_relaxed); }

void VException::SetRaised(bool raised) { g_raised.store(raised, std::memory_order_relaxed); }

}  // namespace VFoundation
