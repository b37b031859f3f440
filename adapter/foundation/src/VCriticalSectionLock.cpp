/*
 * Holds a critical section for as long as the lock object lives: it retains the section before
 * locking and unlocks it before releasing, so the section cannot vanish while held.
 */
#include "VCriticalSectionLock.h"

#include "VCriticalSection.h"

namespace VFoundation {

VCriticalSectionLock::VCriticalSectionLock(VCriticalSection* section) { Take(section); }

VCriticalSectionLock::~VCriticalSectionLock() { LetGo(); }

void VCriticalSectionLock::Take(VCriticalSection* section) {
  LetGo();
  if (!section) return;
  section->Retain();
  m_section = section;
  section->Lock();
  m_locked = true;
}

void VCriticalSectionLock::LetGo() {
  if (!m_section) return;
  if (m_locked) m_section->Unlock();
  m_locked = false;
  m_section->Release();
  m_section = nullptr;
}

}  // namespace VFoundation
