// Datagrams the kernel dropped on this process's UDP sockets for want of buffer room,
// as /proc/net/udp counts them per socket. The client's and the simulated units'
// sockets all live in the benchmark's process, so a lost reply shows here.
#pragma once

#include <cstdint>

namespace bench {

struct SocketDrops {
  std::uint64_t atHost = 0;   // on the host's sockets: replies
  std::uint64_t atUnits = 0;  // on the units' streaming port: audio and requests
};

SocketDrops ReadSocketDrops();

}  // namespace bench
