#include "sim/PrivateLoopback.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

extern char** environ;

namespace simunit {

namespace {

constexpr int kEthernetMtu = 1500;
constexpr std::uint64_t kIpHeaderBytes = 20;
constexpr std::uint64_t kUdpHeaderBytes = 8;
// Loopback frames carry an Ethernet header, and the shaping counts it.
constexpr std::uint64_t kLinkHeaderBytes = 14;
// What each fragment carries of the IP payload: a multiple of 8 within the MTU.
constexpr std::uint64_t kFragmentPayload = (kEthernetMtu - kIpHeaderBytes) / 8 * 8;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteFile(const char* path, const std::string& text, std::string* why) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!written && why) *why = SystemError(std::string("cannot write ") + path);
  if (fd >= 0) ::close(fd);
  return written;
}

// Maps the caller's user and group to root inside the new user namespace, so that
// it, and the tc it starts, may configure the network namespace it owns.
bool MapToRoot(uid_t uid, gid_t gid, std::string* why) {
  return WriteFile("/proc/self/setgroups", "deny", why) &&
         WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1", why) &&
         WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1", why);
}

bool BringLoopbackUp(std::string* why) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why) *why = SystemError("socket");
    return false;
  }
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // Large datagrams go out in fragments, as on an Ethernet.
  request.ifr_mtu = kEthernetMtu;
  if (::ioctl(fd, SIOCSIFMTU, &request) != 0) {
    if (why) *why = SystemError("cannot set loopback's MTU");
    ::close(fd);
    return false;
  }
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  if (!up && why) *why = SystemError("cannot bring loopback up");
  ::close(fd);
  return up;
}

bool RunTc(const std::vector<std::string>& words, std::string* why) {
  std::vector<char*> argv;
  std::vector<std::string> all{"tc"};
  all.insert(all.end(), words.begin(), words.end());
  for (std::string& word : all) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "tc", nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    if (why) *why = std::string("cannot start tc: ") + std::strerror(spawned);
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      if (why) *why = SystemError("waitpid");
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (why) {
    std::string line;
    for (const std::string& word : all) line += (line.empty() ? "" : " ") + word;
    *why = "\"" + line + "\" failed";
  }
  return false;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// "127.0.0.2/32" for 127.0.0.2 (host byte order).
std::string HostPrefix(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xffu) + "." +
         std::to_string((address >> 8) & 0xffu) + "." + std::to_string(address & 0xffu) + "/32";
}

// What the u32 filter's `ip` match selects (for example "dst 127.0.0.2/32") goes
// through a class of `rate`; everything else through one as fast as loopback.
bool ShapeMatching(const std::string& match, const std::string& rate, std::string* why) {
  return RunTc(Words("qdisc replace dev lo root handle 1: htb default 2"), why) &&
         // A bucket of some milliseconds of the link: with the default, of one timer tick's
         // worth, a busy machine's late timers cost the link some of its rate.
         RunTc(Words("class add dev lo parent 1: classid 1:1 htb rate " + rate + " ceil " + rate +
                     " burst 32k cburst 32k"),
               why) &&
         RunTc(Words("class add dev lo parent 1: classid 1:2 htb rate 10gbit"), why) &&
         RunTc(Words("filter add dev lo parent 1: protocol ip u32 match ip " + match + " flowid 1:1"), why);
}

}  // namespace

bool EnterPrivateLoopback(std::string* why) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNET) != 0) {
      if (why) *why = SystemError("unshare(CLONE_NEWNET)");
      return false;
    }
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      if (why) *why = SystemError("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
      return false;
    }
    if (!MapToRoot(uid, gid, why)) return false;
  }
  return BringLoopbackUp(why);
}

bool ShapeLoopback(const std::string& qdisc, std::string* why) {
  std::vector<std::string> words{"qdisc", "replace", "dev", "lo", "root"};
  for (std::string& word : Words(qdisc)) words.push_back(std::move(word));
  return RunTc(words, why);
}

bool ShapeLoopbackTo(std::uint32_t address, const std::string& rate, std::string* why) {
  return ShapeMatching("dst " + HostPrefix(address), rate, why);
}

bool ShapeLoopbackFrom(std::uint32_t address, const std::string& rate, std::string* why) {
  return ShapeMatching("src " + HostPrefix(address), rate, why);
}

std::uint64_t ShapedBytesOf(std::size_t payload) {
  const std::uint64_t packet = payload + kUdpHeaderBytes;
  const std::uint64_t fragments = (packet + kFragmentPayload - 1) / kFragmentPayload;
  return packet + fragments * (kIpHeaderBytes + kLinkHeaderBytes);
}

bool UnshapeLoopback(std::string* why) { return RunTc({"qdisc", "del", "dev", "lo", "root"}, why); }

}  // namespace simunit
