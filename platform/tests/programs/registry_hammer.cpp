// Drives the registry from a separate process for the cross-process tests.
//   registry_hammer write <go-file> <subkey> <value> <char1> <len1> <char2> <len2> <count>
//     rewrites HKCU\<subkey> <value> with len1 x char1, then len2 x char2, ... count
//     times in all (0: until killed).
//   registry_hammer create <go-file> <subkey> <count>
//     creates HKCU\<subkey>\Key<i> for i < count; prints how many it created itself.
// Both first wait (at most 30 s) for <go-file> to exist, so that several start together.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "win/error.h"
#include "win/registry.h"

using namespace win;

namespace {

bool WaitForGo(const char* path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  struct stat st {};
  while (::stat(path, &st) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int Write(char** argv) {
  const char* subKey = argv[0];
  const char* valueName = argv[1];
  std::string contents[2] = {std::string(std::strtoul(argv[3], nullptr, 10), argv[2][0]),
                             std::string(std::strtoul(argv[5], nullptr, 10), argv[4][0])};
  unsigned long count = std::strtoul(argv[6], nullptr, 10);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
    std::fprintf(stderr, "cannot create the key\n");
    return 1;
  }
  for (unsigned long i = 0; count == 0 || i < count; ++i) {
    const std::string& data = contents[i % 2];
    LONG err = RegSetValueEx(key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()));
    if (err != 0) {
      std::fprintf(stderr, "write %lu failed: %ld\n", i, static_cast<long>(err));
      return 1;
    }
  }
  RegCloseKey(key);
  return 0;
}

int Create(char** argv) {
  std::string parent = argv[0];
  unsigned long count = std::strtoul(argv[1], nullptr, 10);
  unsigned long created = 0;
  for (unsigned long i = 0; i < count; ++i) {
    std::string path = parent + "\\Key" + std::to_string(i);
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG err =
        RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (err != 0) {
      std::fprintf(stderr, "create %s failed: %ld\n", path.c_str(), static_cast<long>(err));
      return 1;
    }
    if (disposition == REG_CREATED_NEW_KEY) ++created;
    RegCloseKey(key);
  }
  std::printf("%lu\n", created);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "write" && argc == 10) return WaitForGo(argv[2]) ? Write(argv + 3) : 2;
  if (mode == "create" && argc == 5) return WaitForGo(argv[2]) ? Create(argv + 3) : 2;
  std::fprintf(stderr, "usage: registry_hammer write|create <go-file> ...\n");
  return 2;
}
