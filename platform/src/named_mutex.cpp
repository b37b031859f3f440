#include "named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>

#include "win/error.h"
#include "win/paths.h"

namespace win::detail {

namespace {

// Names may hold '\' and anything else; only letters, digits, '-' and '_' pass as they are.
std::string LockFileName(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + ".lock";
}

}  // namespace

std::unique_ptr<MutexName> MutexName::Open(const char* name) {
  std::error_code ec;
  std::string folder = WinRoot() + "/mutex";
  std::filesystem::create_directories(folder, ec);
  std::string path = folder + "/" + LockFileName(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::unique_ptr<MutexName> lock(new (std::nothrow) MutexName(fd));
  if (!lock) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  lock->TryTake();
  return lock;
}

// Closing the descriptor drops the lock, as closing the last handle frees the name.
MutexName::~MutexName() { ::close(fd_); }

bool MutexName::TryTake() {
  // flock belongs to the open file description, so a second open in this process
  // conflicts with the first just as another process does.
  if (!held_) held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

}  // namespace win::detail
