#pragma once
// A bound, non-blocking IPv4 UDP socket. Addresses are host-order values.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace simunit {

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Opens and binds the socket; 0 on success, else the errno of the failing step.
  int Bind(std::uint32_t address, std::uint16_t port);
  void Close();
  int Fd() const { return fd_; }

  struct Datagram {
    std::size_t size = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    // When the kernel queued it on the socket: how long it waited on its way does not
    // depend on when the unit's thread got round to reading it.
    std::chrono::system_clock::time_point arrived{};
  };
  // One waiting datagram, without waiting; none when nothing is queued.
  std::optional<Datagram> ReceiveNow(std::span<std::uint8_t> buffer);
  // 0 on success, else the errno of the send.
  int SendTo(std::span<const std::uint8_t> bytes, std::uint32_t address, std::uint16_t port);

 private:
  int fd_ = -1;
};

}  // namespace simunit
