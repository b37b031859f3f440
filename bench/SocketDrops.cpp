/*
 * Sums the kernel's drop counts from /proc/net/udp, split between this process's sockets and the
 * units' streaming sockets. A socket is known as the process's own by its inode, found through
 * /proc/self/fd, and as a unit's by its local address and port.
 */
#include "SocketDrops.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sim/UnitConfig.h"

namespace bench {

namespace {

std::set<unsigned long> OwnSocketInodes() {
  std::set<unsigned long> inodes;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return inodes;
  while (const dirent* entry = readdir(folder)) {
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    // readlink adds no terminator, so the last byte is held back as one. Entries that are not
    // links, such as the folder's dots, fail and are passed over.
    char target[64] = {};
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
  }
  closedir(folder);
  return inodes;
}

}  // namespace

// The counts run from each socket's opening, so a caller takes the difference of two readings. If
// the table cannot be opened, both stay 0.
SocketDrops ReadSocketDrops(const std::vector<std::uint32_t>& units) {
  const std::set<unsigned long> own = OwnSocketInodes();
  SocketDrops drops;
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    // sl local remote st tx:rx tr:when retransmits uid timeout inode refs pointer drops
    std::istringstream fields(line);
    // Pairs such as tx:rx have no space in them and read as one field, which puts the inode tenth.
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    std::string refs, pointer;
    std::uint64_t dropped = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >>
          refs >> pointer >> dropped))
      continue;
    if (own.contains(inode)) {
      drops.atHost += dropped;
      continue;
    }
    // The local address is printed as the bytes of the network-order word.
    const std::size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    // On a little-endian machine 04030201:1F90 gives address 0x01020304, in host order like
    // `units`, and port 8080, which is printed as a plain number and needs no swap.
    const auto address = ntohl(static_cast<std::uint32_t>(std::stoul(local.substr(0, colon), nullptr, 16)));
    const auto port = static_cast<unsigned>(std::stoul(local.substr(colon + 1), nullptr, 16));
    if (port == simunit::kStreamingPort && std::find(units.begin(), units.end(), address) != units.end())
      drops.atUnits += dropped;
  }
  return drops;
}

}  // namespace bench
