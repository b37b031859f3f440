#pragma once
// The seams between the window area and the message queues; their interface is shared
// with tests, which may install stand-in windows.
#include "message_filter.h"
#include "win/testing/message_hooks.h"

namespace win::detail {

using testing::DropWindowTimers;
using testing::InstallMessageHooks;
using testing::MessageHooks;

// The installed hooks, or the defaults.
MessageHooks& Hooks();

// Driver events arrived for threadId: wake its waiting retrieval.
void WakeThread(DWORD threadId);

}  // namespace win::detail
