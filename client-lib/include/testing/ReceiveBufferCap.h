#pragma once
// For tests only: caps every receive buffer size the streaming client's sockets ask
// for, as a system whose net.core.rmem_max is that many bytes does without privileges;
// 0, the default, asks for what the client wants. It takes effect at the next sizing
// (an instance registers or changes). Unlike the library's other hooks it is exported,
// so that a test reaches the client that a loaded plug-in module shares.
#include "QuorvinExport.h"

namespace QuorvinClientTesting {

QUORVIN_EXPORT void SetReceiveBufferCap(int bytes);

}  // namespace QuorvinClientTesting
