#pragma once
// The logger writing to a file: the first text is the opening date, and texts are
// written exactly as given, with no newline added.
#include <atomic>
#include <cstdio>

#include "VLog.h"

namespace VFoundation {

class VLogFile : public VLog {
 public:
  // With a path, opens it at once.
  explicit VLogFile(const char* path = nullptr, VClass* record = nullptr);
  ~VLogFile() override;

  static VClass* StaticClass();

  // False when a file is open already, when the path does not fit the 259-character
  // path buffer, or when it cannot be created. Truncates an existing file.
  bool Open(const char* path);
  // Waits for writers to finish, then closes. False when no file is open.
  bool Close();
  bool IsOpen() const { return m_file.load(std::memory_order_acquire) != nullptr; }
  const char* GetPath() const { return m_path; }

  // Without a file, as VLog::Write. With one: the text as it is, flushed; dropped when
  // the lock is busy for 1000 ms.
  void Write(const char* text) override;

 private:
  char* m_path = nullptr;
  std::atomic<std::FILE*> m_file{nullptr};
  bool m_flush = true;
};

}  // namespace VFoundation
