#include "win/sync.h"

#include <mutex>
#include <new>

namespace win {

namespace {

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

std::recursive_mutex& MutexOf(CRITICAL_SECTION* section) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->storage));
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { new (section->storage) std::recursive_mutex; }

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD /*spinCount*/) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return MutexOf(section).try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).~recursive_mutex(); }

}  // namespace win
