#pragma once
// One IPv4 socket handle with the remote port and the type it was made for.
#include <cstddef>
#include <cstdint>
#include <string>

class Socket {
 public:
  static constexpr int kInvalidHandle = -1;

  // Creates an IPv4 socket of type (SOCK_STREAM or SOCK_DGRAM). On failure the handle
  // stays invalid, one line goes to standard error and every later operation fails.
  Socket(std::uint16_t port, int type);
  virtual ~Socket();

  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // The system's text for the calling thread's last socket error.
  static std::string ErrorText();
  // The same in a caller's buffer; errno is kept. Not for the audio thread: in most
  // locales the C library translates the text, which takes locks and allocates.
  static const char* ErrorText(char* buffer, std::size_t size);

  int Handle() const { return handle_; }
  bool IsValid() const { return handle_ != kInvalidHandle; }
  std::uint16_t Port() const { return port_; }
  int Type() const { return type_; }

 protected:
  void Close();

 private:
  int handle_ = kInvalidHandle;
  std::uint16_t port_;
  int type_;
};
