#pragma once
// Whether a path exists, and whole-file reads. One shared instance.
#include "VCriticalSection.h"
#include "VObject.h"

namespace VFoundation {

class VData;

class VFileManager : public VObject {
 public:
  explicit VFileManager(VClass* record = nullptr);
  ~VFileManager() override;
  VFileManager(const VFileManager&) = delete;
  VFileManager& operator=(const VFileManager&) = delete;

  static VClass* StaticClass();

  // Made on first use, kept for the process.
  static VFileManager* Instance();

  // True when a file or folder exists at path; isFolder (when given) says which.
  static bool FileExists(const char* path, bool* isFolder = nullptr);
  // The whole regular file (count 1, the caller's), or null. Folders and other
  // non-regular files are refused.
  VData* ReadFile(const char* path);
  // Native paths: '/'.
  static char PathSeparator() { return '/'; }

  // For callers that need to serialise their file work; the reads do not take it.
  VCriticalSection& GetLock() { return m_lock; }

 private:
  VCriticalSection m_lock;
  VObject* m_reference = nullptr;
};

}  // namespace VFoundation
