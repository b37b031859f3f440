/*
 * Owns one close-on-exec descriptor and turns errno into text.
 */
#include "Socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

Socket::Socket(std::uint16_t port, int type) : port_(port), type_(type) {
  handle_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (handle_ < 0) {
    handle_ = kInvalidHandle;
    std::fprintf(stderr, "socket() failed: %s\n", ErrorText().c_str());
  }
}

Socket::~Socket() { Close(); }

void Socket::Close() {
  if (handle_ == kInvalidHandle) return;
  ::close(handle_);
  // The destructor may call Close again; by then the system may have given the same number to
  // another descriptor.
  handle_ = kInvalidHandle;
}

std::string Socket::ErrorText() {
  char buffer[256];
  return ErrorText(buffer, sizeof buffer);
}

const char* Socket::ErrorText(char* buffer, std::size_t size) {
  const int err = errno;
  // The GNU variant may return a static string and leave buffer unused.
  const char* text = strerror_r(err, buffer, size);
  errno = err;
  return text;
}
