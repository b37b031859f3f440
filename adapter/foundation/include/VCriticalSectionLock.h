#pragma once
// Holds one critical section locked for the life of a block.
namespace VFoundation {

class VCriticalSection;

class VCriticalSectionLock {
 public:
  // Retains and locks the section; a null section means nothing happens.
  explicit VCriticalSectionLock(VCriticalSection* section = nullptr);
  ~VCriticalSectionLock();
  VCriticalSectionLock(const VCriticalSectionLock&) = delete;
  VCriticalSectionLock& operator=(const VCriticalSectionLock&) = delete;

  // Lets go of what the record held, then retains and locks the new section.
  void Take(VCriticalSection* section);

  VCriticalSection* Section() const { return m_section; }
  bool IsLocked() const { return m_locked; }

 private:
  void LetGo();

  VCriticalSection* m_section = nullptr;
  bool m_locked = false;
};

}  // namespace VFoundation
