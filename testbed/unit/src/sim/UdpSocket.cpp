/*
 * Owns one non-blocking IPv4 UDP socket and hands it on by move. Addresses and ports are in host
 * byte order at the interface and are converted on the way in and out. Bind and SendTo return 0 or
 * an errno value, and ReceiveNow returns a datagram with its sender and, when the kernel supplies
 * it, its arrival time.
 */
#include "sim/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace simunit {
namespace {

// Room for bursts of replies and a backlog of blocks from several instances.
constexpr int kReceiveBufferBytes = 1 << 20;

sockaddr_in SocketAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr.s_addr = htonl(address);
  socketAddress.sin_port = htons(port);
  return socketAddress;
}

}  // namespace

UdpSocket::~UdpSocket() { Close(); }

// The source is left with -1, so its destructor closes nothing.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this check a self-move would close the very socket it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Drops any earlier socket first, and sets fd_ only once the bind has worked, so after a failure
// the object is simply closed. Port 0 lets the system choose one.
int UdpSocket::Bind(std::uint32_t address, std::uint16_t port) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // No SO_REUSEADDR: a second unit on the same address must fail to bind.
  const int size = kReceiveBufferBytes;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  // Asks the kernel to attach an arrival time to datagrams; ReceiveNow reads it from the control
  // data.
  const int stamp = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &stamp, sizeof stamp);
  const sockaddr_in socketAddress = SocketAddress(address, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0) {
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return 0;
}

// Gives nullopt both for an empty queue and for a failed read. An empty datagram is still a
// result, with size 0.
std::optional<UdpSocket::Datagram> UdpSocket::ReceiveNow(std::span<std::uint8_t> buffer) {
  if (fd_ < 0) return std::nullopt;
  sockaddr_in from{};
  iovec bytes{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &bytes;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  do {
    received = ::recvmsg(fd_, &message, MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return std::nullopt;
  Datagram datagram{static_cast<std::size_t>(received), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
  for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
    if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp{};
    // Copied bytewise, because control data need not be aligned for a timespec.
    std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
    datagram.arrived =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
  }
  return datagram;
}

int UdpSocket::SendTo(std::span<const std::uint8_t> bytes, std::uint32_t address, std::uint16_t port) {
  if (fd_ < 0) return EBADF;
  const sockaddr_in to = SocketAddress(address, port);
  ssize_t sent;
  do {
    sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (sent < 0 && errno == EINTR);
  // A full send buffer is reported as an error rather than waited for.
  return sent < 0 ? errno : 0;
}

}  // namespace simunit
