#pragma once
// Interleaving hooks of the streaming client, for tests only. They are not exported
// from the shared library; tests reach them through the static archive (but for the
// buffer caps and the last block asked for, which are).
#include <cstdint>

#include "testing/AskedBlocks.h"
#include "testing/ReceiveBufferCap.h"
#include "testing/SendBufferCap.h"

class QuorvinInstance;

namespace QuorvinClientTesting {

// Called by RemoveInstance, with the client's mutex held, each time it waits for a
// call-out to the instance it removes that still runs on another thread. The hook
// must not call the client. Null, the default, turns it off.
using CalloutWaitHook = void (*)(const QuorvinInstance* instance);
void SetCalloutWaitHook(CalloutWaitHook hook);

// Makes every datagram the streaming operations send fail at once with this errno
// value, as a full send queue (EAGAIN), a missing route (ENETUNREACH) or a firewall
// (EPERM) does; 0, the default, sends.
void SetSendRefusal(int error);

// Stops the process's discovery and waits for it, empties the server list and browses
// anew: each test starts from a list nothing has touched, whatever ran before.
void FreshServerList();

// Waits until a stop of the process's discovery has finished finalising the layer.
void WaitUntilDiscoveryStopped();

// The client's side of the hooks.
void NoteCalloutWait(const QuorvinInstance* instance);
int CappedReceiveBuffer(int bytes);
int CappedSendBuffer(int bytes);
int SendRefusal();
void NoteAskedBlock(std::uint32_t block);

}  // namespace QuorvinClientTesting
