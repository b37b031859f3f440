/*
 * Writes log text to stderr through a shared logger made on first use. Log formats a message under
 * the lock, then calls Write, which takes the lock again for the output; WriteSeparator goes
 * through Log. When the lock cannot be had within the time limit, the message is dropped.
 */
#include "VLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "TextUtilities.h"
#include "VCriticalSection.h"
#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_logRecord{nullptr};
std::atomic<VLog*> g_sharedLog{nullptr};

constexpr std::int32_t kLogLockWaitMs = 100;
constexpr std::size_t kLogBufferSize = 1024;

VObject* MakeLog(VClass*) { return new (std::nothrow) VLog(); }

void WriteLine(const char* text) {
  std::size_t length = std::strlen(text);
  // Empty text prints nothing, and leaving here also keeps length - 1 below from wrapping around.
  if (length == 0) return;
  std::fwrite(text, 1, length, stderr);
  if (text[length - 1] != '\n') std::fputc('\n', stderr);
}

}  // namespace

VClass* VLog::StaticClass() {
  return VClass::Obtain(g_logRecord, {"VLog", &VObject::StaticClass, &MakeLog, nullptr, nullptr, sizeof(VLog)});
}

VLog::VLog(VClass* record)
    : VObject(record ? record : VLog::StaticClass()), m_lock(new (std::nothrow) VCriticalSection()) {}

VLog::~VLog() {
  if (m_lock) m_lock->Release();
}

void VLog::Write(const char* text) {
  if (!m_lock || !m_lock->TryLock(kLogLockWaitMs)) return;
  if (text) WriteLine(text);
  m_lock->Unlock();
}

void VLog::WriteSeparator() {
  char line[79];
  std::memset(line, '-', 78);
  line[78] = '\0';
  Log("%s\n", line);
}

VLog* VLog::Shared() {
  VLog* logger = g_sharedLog.load(std::memory_order_acquire);
  if (logger) return logger;
  auto* made = new (std::nothrow) VLog();
  if (!made) return nullptr;
  // On failure the exchange loads the other thread's logger into the local pointer, which is
  // returned once our spare is released.
  if (g_sharedLog.compare_exchange_strong(logger, made, std::memory_order_acq_rel)) return made;
  made->Release();
  return logger;
}

void VLog::Log(const char* format, ...) {
  VLog* logger = Shared();
  if (!logger || !logger->m_lock || !format) return;
  if (!logger->m_lock->TryLock(kLogLockWaitMs)) return;
  char buffer[kLogBufferSize] = {};
  std::size_t indent = logger->m_indentation > 0 ? static_cast<std::size_t>(logger->m_indentation) : 0;
  // One byte is kept for the terminator. With an indentation of 4, spaces fill bytes 0 to 3 and
  // the text gets the remaining 1020 bytes.
  if (indent > kLogBufferSize - 1) indent = kLogBufferSize - 1;
  std::memset(buffer, ' ', indent);
  va_list args;
  va_start(args, format);
  StringPrintfV(buffer + indent, kLogBufferSize - indent, format, args);
  va_end(args);
  // The buffer is local and Write locks for itself, so the lock is given back first.
  logger->m_lock->Unlock();
  logger->Write(buffer);
}

void VLog::LogDescription(VObject* object) {
  VLog* logger = Shared();
  if (!logger || !object) return;
  VString text = object->Description();
  logger->Write(text.CString());
}

}  // namespace VFoundation
