#pragma once
// Critical sections: recursive locks that live inside the caller's struct.
#include <cstddef>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// Opaque storage for a recursive mutex, built by Initialize and torn down by Delete.
struct CRITICAL_SECTION {
  alignas(std::max_align_t) unsigned char storage[64];
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
// Enter looks spinCount times, a pause apart, for the section to be free before it
// sleeps until it is; always TRUE.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* section);
// One attempt, never blocks; TRUE also when the caller already holds it.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

}  // namespace win
