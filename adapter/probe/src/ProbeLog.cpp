/*
 * Holds the probe's one log descriptor and sends the lines of both ProbeLog::Write and WrapperLog
 * through the same formatting and writing. Open must succeed first: while g_fd is -1, every line
 * is dropped without an error. A file is taken into g_fd only after its type and owner have been
 * checked on the opened descriptor.
 */
#include "ProbeLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "WrapperLog.h"

namespace {

constexpr std::size_t kFormatBufferSize = 1024;
constexpr char kLogName[] = "sondrel.log";
int g_fd = -1;
std::string g_path;

void WriteText(const char* text) {
  if (g_fd < 0) return;
  std::size_t length = std::strlen(text);
  std::size_t done = 0;
  // write may take only part of the text, so go on from where it stopped; on an error the rest of
  // the line is given up.
  while (done < length) {
    ssize_t n = ::write(g_fd, text + done, length - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void WriteFormatted(const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  // Longer text is cut to 1023 characters and a NUL.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  WriteText(buffer);
}

}  // namespace

bool ProbeLog::Open(int folder, const std::string& folderPath, std::string& why) {
  Close();
  // Only for messages and Path(); the file itself is opened relative to `folder`.
  g_path = folderPath + "/sondrel.log";
  const int opened =
      ::openat(folder, kLogName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (opened < 0) {
    // Kept at once, since fstatat below may overwrite errno.
    const int error = errno;
    struct stat found {};
    const bool there = ::fstatat(folder, kLogName, &found, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && S_ISLNK(found.st_mode))
      why = g_path + " is a link";
    else if (there && !S_ISREG(found.st_mode))
      why = g_path + " is not a regular file";
    else
      why = g_path + " cannot be opened: " + std::strerror(error);
    return false;
  }
  // Looks at the open descriptor and not at the name, which could point to another file by now.
  struct stat info {};
  why = ::fstat(opened, &info) != 0 ? g_path + " cannot be looked at: " + std::strerror(errno)
                                    : WhyNotOwn(g_path, info, ::geteuid());
  if (!why.empty()) {
    ::close(opened);
    return false;
  }
  g_fd = opened;
  return true;
}

std::string ProbeLog::WhyNotOwn(const std::string& path, const struct stat& info, uid_t person) {
  if (!S_ISREG(info.st_mode)) return path + " is not a regular file";
  if (info.st_uid != person)
    return path + " belongs to user " + std::to_string(info.st_uid) + ", not to you (user " + std::to_string(person) +
           ")";
  return {};
}

void ProbeLog::Close() {
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
}

bool ProbeLog::IsOpen() { return g_fd >= 0; }

const std::string& ProbeLog::Path() { return g_path; }

void ProbeLog::Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void WrapperLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}
