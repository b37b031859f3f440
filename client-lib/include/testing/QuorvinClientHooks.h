#pragma once
// Interleaving hooks of the streaming client, for tests only. They are not exported
// from the shared library; tests reach them through the static archive.
class QuorvinInstance;

namespace QuorvinClientTesting {

// Called by RemoveInstance, with the client's mutex held, each time it waits for a
// call-out to the instance it removes that still runs on another thread. The hook
// must not call the client. Null, the default, turns it off.
using CalloutWaitHook = void (*)(const QuorvinInstance* instance);
void SetCalloutWaitHook(CalloutWaitHook hook);

// The client's side of the hooks.
void NoteCalloutWait(const QuorvinInstance* instance);

}  // namespace QuorvinClientTesting
