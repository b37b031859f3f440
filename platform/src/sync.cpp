#include "win/sync.h"

#include <mutex>
#include <new>

namespace win {

namespace {

// A critical section: the recursive mutex, and how many times Enter looks again
// before it sleeps on a section another thread holds.
struct Section {
  std::recursive_mutex mutex;
  DWORD spinCount = 0;
};

static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(Section) <= alignof(CRITICAL_SECTION));

Section& SectionOf(CRITICAL_SECTION* section) { return *std::launder(reinterpret_cast<Section*>(section->storage)); }

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { new (section->storage) Section; }

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount) {
  new (section->storage) Section{{}, spinCount};
  return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  Section& s = SectionOf(section);
  // Held for moments, a section is cheaper to wait for awake: a sleeper costs the one
  // that leaves a system call and itself a trip through the scheduler.
  for (DWORD look = 0; look < s.spinCount; ++look) {
    if (s.mutex.try_lock()) return;
    __builtin_ia32_pause();
  }
  s.mutex.lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return SectionOf(section).mutex.try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* section) { SectionOf(section).mutex.unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) { SectionOf(section).~Section(); }

}  // namespace win
