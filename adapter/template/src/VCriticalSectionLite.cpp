/*
 * Wraps a heap-allocated critical section, which its owning thread may enter again. If the section
 * could not be allocated, Enter and Leave do nothing and both try routines answer false. The first
 * default-constructed lock publishes a shared default lock, which Retain and Release pass through.
 */
#include "VCriticalSectionLite.h"

#include <new>

#include "win/clock.h"

namespace {

VCriticalSectionLite g_defaultLock(0);
VCriticalSectionLite* g_defaultLockPointer = nullptr;

win::CRITICAL_SECTION* NewSection() {
  auto* section = new (std::nothrow) win::CRITICAL_SECTION;
  if (section) win::InitializeCriticalSection(section);
  return section;
}

}  // namespace

VCriticalSectionLite::VCriticalSectionLite() {
  if (!g_defaultLockPointer) g_defaultLockPointer = &g_defaultLock;
  section_ = NewSection();
}

VCriticalSectionLite::VCriticalSectionLite(int) { section_ = NewSection(); }

VCriticalSectionLite::~VCriticalSectionLite() {
  if (!section_) return;
  win::DeleteCriticalSection(section_);
  delete section_;
}

// Keeps no count; it only waits until the default lock is free.
void VCriticalSectionLite::Retain() {
  if (!g_defaultLockPointer) return;
  g_defaultLockPointer->Enter();
  g_defaultLockPointer->Leave();
}

void VCriticalSectionLite::Release() {
  VCriticalSectionLite* guard = g_defaultLockPointer;
  if (guard) guard->Enter();
  bool remove = keep_ == 0;
  if (guard) guard->Leave();
  // Every lock of ours is built with the keep flag set, so this never deletes.
  if (remove) delete this;
}

void VCriticalSectionLite::Enter() {
  if (section_) win::EnterCriticalSection(section_);
}

void VCriticalSectionLite::Leave() {
  if (section_) win::LeaveCriticalSection(section_);
}

bool VCriticalSectionLite::TryEnter(int timeoutMs) {
  if (!section_) return false;
  // A timeout below 1 waits without limit.
  if (timeoutMs < 1) {
    win::EnterCriticalSection(section_);
    return true;
  }
  // Tries, then sleeps 5 ms: a timeout of 12 gives three tries and fails after about 15 ms.
  for (;;) {
    if (win::TryEnterCriticalSection(section_)) return true;
    win::Sleep(5);
    timeoutMs -= 5;
    if (timeoutMs <= 0) return false;
  }
}

bool VCriticalSectionLite::TryEnterNow() { return section_ && win::TryEnterCriticalSection(section_); }
