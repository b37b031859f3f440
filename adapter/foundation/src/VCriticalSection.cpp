/*
 * Wraps a platform critical section in a reference-counted object, with blocking and timed entry.
 * The native section sits in a separately allocated struct, initialized in the constructor and
 * deleted in the destructor. If that allocation fails, Lock and Unlock do nothing and TryLock
 * reports false.
 */
#include "VCriticalSection.h"

#include <algorithm>
#include <new>

#include "win/clock.h"
#include "win/sync.h"

namespace VFoundation {

namespace {

VClassSlot g_criticalSectionRecord{nullptr};

// The polling interval of a timed try.
constexpr std::int32_t kPollStepMs = 5;

VObject* MakeSection(VClass*) { return new (std::nothrow) VCriticalSection(); }

}  // namespace

struct VCriticalSection::Section {
  win::CRITICAL_SECTION section;
};

VClass* VCriticalSection::StaticClass() {
  return VClass::Obtain(g_criticalSectionRecord, {"VCriticalSection", &VObject::StaticClass, &MakeSection, nullptr,
                                                  nullptr, sizeof(VCriticalSection)});
}

VCriticalSection::VCriticalSection(VClass* record)
    : VObject(record ? record : VCriticalSection::StaticClass()), m_section(new (std::nothrow) Section) {
  if (m_section) win::InitializeCriticalSection(&m_section->section);
}

VCriticalSection::~VCriticalSection() {
  if (!m_section) return;
  win::DeleteCriticalSection(&m_section->section);
  delete m_section;
}

void VCriticalSection::Lock() {
  if (m_section) win::EnterCriticalSection(&m_section->section);
}

void VCriticalSection::Unlock() {
  if (m_section) win::LeaveCriticalSection(&m_section->section);
}

bool VCriticalSection::TryLock(std::int32_t timeoutMs) {
  if (!m_section) return false;
  std::int32_t left = timeoutMs;
  // The step is capped by the timeout and each sleep by what is left: 12 ms sleeps 5, 5 and 2,
  // with a try before each sleep. A zero or negative timeout tries once without sleeping.
  const std::int32_t step = std::min(left, kPollStepMs);
  for (;;) {
    if (win::TryEnterCriticalSection(&m_section->section)) return true;
    if (left < 1) return false;
    win::Sleep(static_cast<win::DWORD>(std::min(left, step)));
    left -= step;
    if (left <= 0) return false;
  }
}

}  // namespace VFoundation
