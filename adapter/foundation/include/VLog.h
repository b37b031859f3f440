#pragma once
// Text lines to standard error. VLog::Log is the library's one diagnostic channel.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VCriticalSection;

class VLog : public VObject {
 public:
  explicit VLog(VClass* record = nullptr);
  ~VLog() override;
  VLog(const VLog&) = delete;
  VLog& operator=(const VLog&) = delete;

  static VClass* StaticClass();

  // Writes the text as it is (not a format), adding "\n" to a non-empty text without
  // one. Dropped when the lock is busy for 100 ms.
  virtual void Write(const char* text);
  // 78 '-' and "\n", through Log.
  virtual void WriteSeparator();

  // printf-style into the shared logger; output is cut to 1023 bytes.
  static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // An object's Description on its own line.
  static void LogDescription(VObject* object);
  // The shared logger, made on first use and never destroyed.
  static VLog* Shared();

 protected:
  VCriticalSection* GetLock() const { return m_lock; }

 private:
  std::int32_t m_indentation = 0;
  // Held for the object's layout; nothing reads them.
  [[maybe_unused]] std::int32_t m_settingA = 0;
  [[maybe_unused]] std::int32_t m_settingB = 1;
  VCriticalSection* m_lock;
};

}  // namespace VFoundation
