#pragma once
// The application layer: the program's identity, its alerts and folder chooser. It is
// started after the foundation library and before the widget toolkit.
#include <cstdint>

#include "VString.h"
#include "win/window.h"

namespace VApplication {

// Counts every call; the first one initialises OLE for the thread and makes the class
// records of the layer, the text pool among them. Always true.
bool InitializeLibrary();
std::int32_t InitializeLibraryCallCount();
bool IsLibraryInitialized();

void SetInstanceHandle(win::HINSTANCE instance);
win::HINSTANCE GetInstanceHandle();

// The owner of Alert boxes; null for none.
void SetMainWindow(win::HWND window);
win::HWND GetMainWindow();

// Keeps both names and reads the running program's full path ("Tolvane.exe" and
// "Brantis" for the configuration program).
void SetApplicationName(const char* applicationName, const char* companyName);
// The program's full path and its last component; the shared empty string before
// SetApplicationName. The caller does not release them.
VFoundation::VString* GetModulePath();
VFoundation::VString* GetExecutableName();

// printf-style; the text is cut to 1023 bytes. An OK box captioned "Alert", owned by the
// main window. Returns when the box is closed.
void Alert(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The folder chooser (file-system folders only) with the prompt as its title. The chosen
// folder's full path, or the empty string when the user cancels.
VFoundation::VString BrowseForFolder(const char* prompt, win::HWND owner);

}  // namespace VApplication
