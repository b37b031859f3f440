/*
 * Reads a regular file whole into memory, and replaces one by writing a temporary file beside it
 * and renaming that over the target. The target keeps its old contents until the rename, and a
 * failure on the way removes the temporary.
 */
#include "WholeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One write may take only part of the bytes, so the rest is offered again from where it
    // stopped.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat info {};
  if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return false;
  }
  bytes->clear();
  // Room for the whole file first: grown piece by piece, the template would be copied again
  // at each doubling, in every one of a wrapper's patch steps.
  bytes->reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool ReplaceWholeFile(const std::string& target, const std::string& bytes) {
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  // mkstemp makes the file readable by its owner alone. Here and below the call stands before "&&
  // ok" so that it runs even after a failure; otherwise the descriptor would stay open.
  ok = ::fchmod(fd, 0644) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(name.data(), target.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  return ok;
}
