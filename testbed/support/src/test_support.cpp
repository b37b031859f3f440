#include "test_support.h"

#include <fcntl.h>
#include <link.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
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

std::string TestBinDir() { return std::filesystem::path(BinDir()).parent_path().string() + "/test-bin"; }

std::string SanitizerRuntimes() {
  std::string list;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.rfind("libasan.so", 0) == 0 || name.rfind("libubsan.so", 0) == 0) {
          auto* found = static_cast<std::string*>(data);
          *found += (found->empty() ? "" : " ") + path;
        }
        return 0;
      },
      &list);
  return list;
}

std::vector<std::string> EnvironmentWithout(std::initializer_list<const char*> prefixes) {
  std::vector<std::string> list;
  for (char** e = environ; *e; ++e) {
    const std::string variable = *e;
    bool left = false;
    for (const char* prefix : prefixes) left = left || variable.rfind(prefix, 0) == 0;
    if (!left) list.push_back(variable);
  }
  return list;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool ThreadAsleep(int thread) {
  if (thread == 0) return false;
  const std::string text = ReadFile("/proc/self/task/" + std::to_string(thread) + "/stat");
  // The state follows the command name, which is in parentheses and may hold any.
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos || end + 2 >= text.size()) return false;
  return text[end + 2] == 'S' || text[end + 2] == 'D';
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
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
// with it), waiting up to two minutes for another test to finish its turn. The cases of
// a suite that share a process share its turn: a lock this process holds is not taken
// again (a second open file of it would wait on the first).
bool TakeTurn(const std::string& path, std::string* why, bool create = true) {
  static std::mutex heldGuard;
  static std::set<std::string> held;
  const std::lock_guard<std::mutex> guard(heldGuard);
  if (held.count(path) != 0) return true;
  const int fd = create ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                        : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    held.insert(path);
    return true;
  }
  // Said, so that a test whose turn ctest does not schedule shows in its log.
  std::fprintf(stderr, "waiting for another test's turn on %s\n", path.c_str());
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::minutes(2);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      *why = "another test held " + path + " for too long";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::fprintf(stderr, "turn on %s taken after %lld ms\n", path.c_str(), static_cast<long long>(waited.count()));
  held.insert(path);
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
  // scripts/test names the bus only once the daemon on it answered: not reaching it is the
  // platform's fault, or a daemon that died, never a missing environment.
  if (reachable != win::kDNSNoErr)
    FAIL() << "the platform's DNS-SD cannot reach Avahi on " << address << " (status " << reachable << ")";
  std::string why;
  ASSERT_TRUE(TakeRealDnssdTurn(address, &why)) << why;
  *bus = address;
}

}  // namespace

std::chrono::seconds EntryTimeLimit() {
  const char* limit = std::getenv("PELORIN_TEST_TIMEOUT");
  return std::chrono::seconds(limit ? std::atol(limit) : 0);
}

void CheckSafetyNet(std::chrono::milliseconds net) {
  const std::chrono::seconds limit = EntryTimeLimit();
  if (limit.count() > 0 && net >= limit)
    ADD_FAILURE() << "a safety net of " << net.count() / 1000.0 << " s is not shorter than the ctest entry's limit of "
                  << limit.count() << " s: ctest would stop the test first and lose the net's message";
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds pause) {
  CheckSafetyNet(timeout);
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
  const char* locks = std::getenv("PELORIN_TEST_DISPLAY_LOCKS");
  if (locks && *locks) return TakeTurn(std::string(locks) + "/display" + display + ".lock", why);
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

std::string AllocatedDisplay() {
  const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
  const int groups = count ? std::atoi(count) : 0;
  for (int group = 0; group < groups; ++group) {
    const char* allocation = std::getenv(("CTEST_RESOURCE_GROUP_" + std::to_string(group) + "_DISPLAY").c_str());
    if (!allocation) continue;
    const std::string text = allocation;
    const std::string prefix = "id:x";
    const std::size_t end = text.find(',');
    if (text.rfind(prefix, 0) == 0 && end != prefix.size() &&
        text.find_first_not_of("0123456789", prefix.size()) == end)
      return ":" + text.substr(prefix.size(), end - prefix.size());
    std::fprintf(stderr, "ctest allocated a display named unlike x<number>: %s\n", allocation);
  }
  return "";
}

}  // namespace testsupport
