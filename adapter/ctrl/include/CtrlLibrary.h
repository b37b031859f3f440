#pragma once
// Start-up of the widget toolkit: called after the foundation and application start-ups so
// that forms can make every toolkit control and style by its class name.
#include <cstdint>

namespace VCtrl {

// Counts every call; the first one makes the class records and logs how many could not be
// made, and turns off the layer's non-client area for the process's windows. Exceptions
// come out as VException ("VCtrl::InitializeLibrary" for foreign ones).
void InitializeLibrary();

std::int32_t InitializeLibraryCallCount();
bool IsLibraryInitialized();

}  // namespace VCtrl
