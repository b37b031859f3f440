#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "win/dnssd.h"
#include "win/testing/dnssd.h"

namespace testsupport {

std::string WinRoot() {
  const char* root = std::getenv("WIN_ROOT");
  return root ? root : "";
}

std::string BinDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

namespace {

// Holds an exclusive lock on `path` for the life of the process (the open file goes
// with it), waiting up to two minutes for another test to finish its turn.
bool TakeTurn(const std::string& path, std::string* why, bool create = true) {
  const int fd = create ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                        : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      *why = "another test held " + path + " for too long";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The lock file beside the private bus (the D-Bus address "unix:path=...").
bool TakeRealDnssdTurn(const std::string& busAddress, std::string* why) {
  const std::string prefix = "unix:path=";
  if (busAddress.rfind(prefix, 0) != 0 || busAddress.find('/') == std::string::npos) {
    *why = "the bus address " + busAddress + " is not a socket path";
    return false;
  }
  const std::string socket = busAddress.substr(prefix.size());
  return TakeTurn(socket.substr(0, socket.rfind('/') + 1) + "quorvin-clients.lock", why);
}

// Sets `bus` only when the daemon is ready and the turn taken; GTEST_SKIP and ASSERT
// need a function without a result.
void PrepareRealDnssd(std::string* bus) {
  const char* address = std::getenv("PELORIN_TEST_DBUS");
  if (!address || !*address) {
    GTEST_SKIP() << "no private D-Bus with Avahi: PELORIN_TEST_DBUS is unset (scripts/test starts both inside its "
                    "network namespace)";
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
  win::dnssd::UseDriver(win::dnssd::Driver::kAvahi);
  const win::DNSStatus reachable = win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0);
  win::DNSServicesFinalize();
  if (reachable != win::kDNSNoErr)
    GTEST_SKIP() << "Avahi is not reachable on " << address << " (status " << reachable << ")";
  std::string why;
  ASSERT_TRUE(TakeRealDnssdTurn(address, &why)) << why;
  *bus = address;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds pause) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

std::string UseRealDnssd() {
  std::string bus;
  PrepareRealDnssd(&bus);
  return bus;
}

bool TakeDisplayTurn(const std::string& display, std::string* why) {
  // A local display's own lock file, which its server removes when it ends: the turns
  // leave nothing behind.
  if (display.size() > 1 && display[0] == ':') {
    const std::string number =
        display.substr(1, display.find('.') == std::string::npos ? std::string::npos : display.find('.') - 1);
    const std::string serverLock = "/tmp/.X" + number + "-lock";
    if (access(serverLock.c_str(), R_OK) == 0) return TakeTurn(serverLock, why, false);
  }
  const char* shared = std::getenv("PELORIN_TEST_TMP");
  return TakeTurn(std::string(shared && *shared ? shared : "/tmp") + "/pelorin-x11-display" + display + ".lock", why);
}

}  // namespace testsupport
