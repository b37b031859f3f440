#pragma once
// For tests only: caps every send buffer size the streaming client's sockets ask for,
// as a system whose net.core.wmem_max is that many bytes does without privileges; 0,
// the default, asks for what the client wants. It takes effect at the next sizing (an
// instance registers or changes, the latency changes). Exported, as the receive
// buffer cap is, so that a test reaches the client a loaded plug-in module shares.
#include "QuorvinExport.h"

namespace QuorvinClientTesting {

QUORVIN_EXPORT void SetSendBufferCap(int bytes);

}  // namespace QuorvinClientTesting
