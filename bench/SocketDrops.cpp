#include "SocketDrops.h"

#include <dirent.h>
#include <unistd.h>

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

SocketDrops ReadSocketDrops() {
  const std::set<unsigned long> own = OwnSocketInodes();
  SocketDrops drops;
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    // sl local remote st tx:rx tr:when retransmits uid timeout inode refs pointer drops
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    std::string refs, pointer;
    std::uint64_t dropped = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >>
          refs >> pointer >> dropped))
      continue;
    if (!own.contains(inode)) continue;
    const unsigned port = static_cast<unsigned>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
    (port == simunit::kStreamingPort ? drops.atUnits : drops.atHost) += dropped;
  }
  return drops;
}

}  // namespace bench
