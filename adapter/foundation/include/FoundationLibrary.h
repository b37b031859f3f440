#pragma once
// Start-up of the foundation library.
#include <cstdint>

namespace VFoundation {

// Counts every call; the first one makes the class records and reports on standard
// error how many could not be made.
void InitializeLibrary();

std::int32_t InitializeLibraryCallCount();
bool IsLibraryInitialized();
// The performance-counter frequency read at start-up, for the stop-watch; 0 before.
std::int64_t CounterFrequency();

}  // namespace VFoundation
