/*
 * Reads a whole file into memory and turns a failed step into a message with the path and the
 * reason. After a failed read, bytes may still hold the part that came before it.
 */
#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vsthost {

std::string FileReadProblem(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return path + ": no such file";
    case EACCES:
    case EPERM:
      return path + ": not readable (permission denied)";
    case EISDIR:
      return path + ": is a folder, not a file";
    default:
      return path + ": cannot be read (" + std::strerror(error) + ")";
  }
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = FileReadProblem(path, errno);
    return false;
  }
  struct stat info {};
  // A folder can be opened read-only, so it is told apart here.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = FileReadProblem(path, EISDIR);
    return false;
  }
  unsigned char piece[65536];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, because close may change errno.
      const int why = errno;
      ::close(fd);
      error = FileReadProblem(path, why);
      return false;
    }
    // Only 0 means the end; a piece shorter than the buffer is followed by another read.
    if (got == 0) break;
    bytes.insert(bytes.end(), piece, piece + got);
  }
  ::close(fd);
  return true;
}

}  // namespace vsthost
