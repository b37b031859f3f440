#pragma once
// How the host opens and closes a copy of the template: the engine learns the open and
// close procedures when the copy is loaded; the first open creates the group and its
// effect types, the last close destroys it. Library-wide state, one set per loaded copy.
// Main thread only.
#include <cstdint>

#include "win/types.h"

namespace template_entries {

// Load and unload of the copy. Attach stores the module and hands the open and close
// procedures to an engine already loaded in the process; detach closes once when no
// engine took them. Both answer false when an exception escapes.
bool Attach(win::HMODULE module);
bool Detach();

// Results are the host's 16-bit codes, carried in the width the engine's procedures have.
std::int32_t OpenPlugIn();
std::int32_t ClosePlugIn();
std::int32_t WinPlugInOpen(std::int32_t code);
std::int32_t WinPlugInClose();
std::int32_t NewPlugIn(std::int32_t ignored);
void DestroyPlugInGroup();

// The module handle stored at attach: the instance handle of windows and processes.
win::HMODULE ModuleHandle();
std::int32_t OpenCount();
bool FirstOpenSucceeded();

}  // namespace template_entries
