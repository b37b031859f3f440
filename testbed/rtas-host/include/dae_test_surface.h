#pragma once
// The engine stand-in's own test surface (not engine entry points): configuration, the call
// log and the open/close procedures of the copies that registered.
#include <cstdint>

extern "C" {

struct DaeLogEntry {
  char name[48];
  std::intptr_t arguments[4];
  std::uint64_t thread;
};

// Back to defaults: empty log, 'pisi' answered with a lock service of version 1, 'vqta'
// unanswered, quantum 1024, MIDI versions up to 7, every other answer 0.
void DaeTestReset();
std::int32_t DaeTestLogCount();
std::int32_t DaeTestLogEntry(std::int32_t index, DaeLogEntry* entry);
std::int32_t DaeTestCallCount(const char* name);
// Gestalt answers: status 0 writes `value` through the answer pointer; a non-zero status
// writes nothing. Removing a selector leaves it unanswered.
void DaeTestSetGestalt(std::uint32_t selector, std::int16_t status, std::int32_t value);
void DaeTestRemoveGestalt(std::uint32_t selector);
void DaeTestSetAnswer(const char* name, std::intptr_t value);
void DaeTestSetQuantum(std::int32_t quantum);
void DaeTestSetMidiVersion(std::int32_t maximum);
// Lock service ('pisi'): its version and whether create hands out a handle.
void DaeTestSetLockVersion(std::int32_t version);
void DaeTestSetLockCreateFails(std::int32_t fails);
std::int32_t DaeTestLockDepth();
std::int32_t DaeTestLockHandles();
std::int32_t DaeTestLockMisuse();
// Copies that handed over their open and close procedures, in registration order.
std::int32_t DaeTestRegisteredCopies();
std::int32_t DaeTestOpenCopy(std::int32_t copy);
std::int32_t DaeTestCloseCopy(std::int32_t copy);
}
