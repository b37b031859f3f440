#pragma once
// Debugger diagnostics: whether a debugger is attached and the debugger's message channel.
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// TRUE when a tracer (a debugger) is attached to this process.
BOOL IsDebuggerPresent();

// Hands one text to the debugger. Without a sink installed the text goes to standard
// error behind a marker, so that it stays visible when no debugger reads it.
void OutputDebugString(const char* text);

}  // namespace win
