#include "AtomicFileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace VFoundation {

namespace {

std::atomic<unsigned> g_tempCounter{0};

// A fresh name beside the target, opened exclusively so that no existing file is reused.
int CreateTempBeside(const std::string& target, std::string& tempPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = target + ".tmp." + std::to_string(::getpid()) + "." +
               std::to_string(g_tempCounter.fetch_add(1, std::memory_order_relaxed));
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const char* path, const char* data, std::size_t size) {
  if (!path || !*path || (!data && size > 0)) return false;
  const std::string target(path);
  std::string tempPath;
  int fd = CreateTempBeside(target, tempPath);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, size);
  // The data must be on disk before the new name points at it.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tempPath.c_str());
  return ok;
}

}  // namespace VFoundation
