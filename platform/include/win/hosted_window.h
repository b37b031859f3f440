#pragma once
// Windows of a program built on another toolkit, given a handle of this layer so that
// calls which take an owner window (message boxes, the shell's copy) can name them. The
// handle is a window of this layer that is never shown; pixels and input stay with the
// toolkit. A prompt handler (win/prompt.h) turns the owner back into the toolkit's window.
// The handle carries dialog procedure slots (dialog_proc.h): a procedure set at
// DWLP_DLGPROC sees the messages sent to it.
#include "win/api.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

// A handle standing for `toolkitWindow` (opaque here) until DestroyWindow.
HWND CreateHostedWindow(void* toolkitWindow);
// The toolkit window behind a hosted handle; null for any other handle or a destroyed one.
void* HostedToolkitWindow(HWND hwnd);

}  // namespace win
