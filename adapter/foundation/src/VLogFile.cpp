/*
 * Sends log text to a file while one is open and to the base log otherwise. Open installs the
 * stream and path under the inherited lock, then writes the current time as the first entry. Write
 * and Close use the same lock, so closing waits for a write in progress.
 */
#include "VLogFile.h"

#include <cstring>
#include <new>

#include "TextUtilities.h"
#include "VCriticalSection.h"
#include "VDate.h"
#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_logFileRecord{nullptr};

// The terminator is included, so the longest accepted path has 259 characters.
constexpr std::size_t kPathBufferSize = 260;
constexpr std::int32_t kLogFileLockWaitMs = 1000;

VObject* MakeLogFile(VClass*) { return new (std::nothrow) VLogFile(); }

}  // namespace

VClass* VLogFile::StaticClass() {
  return VClass::Obtain(g_logFileRecord,
                        {"VLogFile", &VLog::StaticClass, &MakeLogFile, nullptr, nullptr, sizeof(VLogFile)});
}

VLogFile::VLogFile(const char* path, VClass* record) : VLog(record ? record : VLogFile::StaticClass()) {
  if (path) Open(path);
}

VLogFile::~VLogFile() { Close(); }

bool VLogFile::Open(const char* path) {
  if (IsOpen() || !path) return false;
  // A longer path would be cut into a different one, truncating an unrelated file.
  if (std::strlen(path) > kPathBufferSize - 1) return false;
  auto* buffer = new (std::nothrow) char[kPathBufferSize];
  if (!buffer) return false;
  StringCopy(buffer, path, kPathBufferSize);
  std::FILE* file = std::fopen(buffer, "w");
  if (!file) {
    delete[] buffer;
    return false;
  }
  if (VCriticalSection* lock = GetLock()) lock->Lock();
  // The object owns the buffer from here on, and Close deletes it.
  m_path = buffer;
  m_file.store(file, std::memory_order_release);
  if (VCriticalSection* lock = GetLock()) lock->Unlock();
  VString date;
  VDate::CurrentTimeText(date);
  // Comes after the unlock because Write takes the lock itself.
  Write(date.CString());
  return true;
}

bool VLogFile::Close() {
  if (!IsOpen()) return false;
  // Blocking: a writer holding the lock must not see its stream closed under it.
  VCriticalSection* lock = GetLock();
  if (lock) lock->Lock();
  // Of two callers that both got past the IsOpen test, one receives the stream; the other gets
  // null and returns false.
  std::FILE* file = m_file.exchange(nullptr, std::memory_order_acq_rel);
  if (file) {
    std::fflush(file);
    std::fclose(file);
  }
  delete[] m_path;
  m_path = nullptr;
  if (lock) lock->Unlock();
  return file != nullptr;
}

void VLogFile::Write(const char* text) {
  if (!IsOpen()) {
    VLog::Write(text);
    return;
  }
  if (!text) return;
  VCriticalSection* lock = GetLock();
  if (!lock || !lock->TryLock(kLogFileLockWaitMs)) return;
  // Close may have taken the stream since the test at the top, so it is loaded again under the
  // lock. If it is gone, the text goes to the base log after the unlock, as that locks for itself.
  if (std::FILE* file = m_file.load(std::memory_order_acquire)) {
    std::fputs(text, file);
    if (m_flush) std::fflush(file);
    lock->Unlock();
    return;
  }
  lock->Unlock();
  VLog::Write(text);
}

}  // namespace VFoundation
