// Datagrams the kernel dropped for want of buffer room, as /proc/net/udp counts them
// per socket: on this process's UDP sockets (the client's and the floor's), where a lost
// reply shows, and on the simulated units' streaming sockets, in processes of their own.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct SocketDrops {
  std::uint64_t atHost = 0;   // on the host's sockets: replies
  std::uint64_t atUnits = 0;  // on the units' streaming port: audio and requests
};

// `units`: the units' addresses, host order.
SocketDrops ReadSocketDrops(const std::vector<std::uint32_t>& units);

}  // namespace bench
