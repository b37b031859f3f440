#pragma once
// The seams between the window area and the message queues; their interface is shared
// with tests, which may install stand-in windows.
#include "message_filter.h"
#include "win/testing/message_hooks.h"

namespace win::detail {

using testing::DropWindowTimers;
using testing::InstallMessageHooks;
using testing::MessageHooks;

// The hooks a test installed, else the window area's own, else the defaults.
MessageHooks& Hooks();
// The window area's own hooks, set once at load.
void SetLayerMessageHooks(MessageHooks* hooks);

// Driver events arrived for threadId: wake its waiting retrieval.
void WakeThread(DWORD threadId);

}  // namespace win::detail
