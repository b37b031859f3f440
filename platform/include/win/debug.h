#pragma once
// Debugger diagnostics: whether a debugger is attached and the debugger's message channel.
#include <functional>

#include "win/types.h"

namespace win {

// TRUE when a tracer (a debugger) is attached to this process.
BOOL IsDebuggerPresent();

// Hands one text to the debugger. Without a sink installed the text goes to standard
// error behind a marker, so that it stays visible when no debugger reads it.
void OutputDebugString(const char* text);

// Replaces the debugger channel, for tests that want to see what a debugger would get.
void SetDebugOutputSink(std::function<void(const char*)> sink);

// Goes back to the default channel (standard error).
void ResetDebugOutputSink();

}  // namespace win
