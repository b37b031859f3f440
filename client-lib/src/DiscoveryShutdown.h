#pragma once
// The end of the process's discovery where waiting is allowed.

// Stops browsing as QuorvinServerList::StopRendezvous does, then waits until the
// discovery worker has ended: at exit, so that no handler runs on while the process
// comes apart.
void StopDiscoveryAndWait();
