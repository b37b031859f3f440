#pragma once
// The debugger channel of OutputDebugString (win/debug.h), for tests that want to see
// what a debugger would get.
#include <functional>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

// Replaces the debugger channel.
void SetDebugOutputSink(std::function<void(const char*)> sink);

// Goes back to the default channel (standard error).
void ResetDebugOutputSink();

}  // namespace win
