#include "ProbeLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "WrapperLog.h"

namespace {

constexpr std::size_t kFormatBufferSize = 1024;
int g_fd = -1;
std::string g_path;

void WriteText(const char* text) {
  if (g_fd < 0) return;
  std::size_t length = std::strlen(text);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(g_fd, text + done, length - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void WriteFormatted(const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  WriteText(buffer);
}

}  // namespace

void ProbeLog::Open(const std::string& folder) {
  Close();
  if (folder.empty()) return;
  g_path = folder + "/sondrel.log";
  g_fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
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
