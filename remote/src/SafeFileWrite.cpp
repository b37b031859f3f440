/*
 * Writes the data to a new temporary file and renames it over the target, so a failed write leaves
 * the old file untouched. On failure errno tells the cause.
 */
#include "SafeFileWrite.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pelremote {

bool WriteFileSafely(const wxString& path, const char* data, std::size_t size) {
  const std::string target = path.utf8_string();
  // The temporary file sits in the target's folder because rename() cannot cross file systems.
  const std::size_t slash = target.rfind('/');
  std::string temporary =
      (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".pelremoteXXXXXX";
  // mkostemp makes the file 0600 and only where no name exists.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = true;
  // write() may take only part of the data.
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      written = false;
      break;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  // Saved because close() and unlink() can overwrite errno.
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  if (written) error = errno;
  ::unlink(temporary.c_str());
  errno = error;
  return false;
}

}  // namespace pelremote
