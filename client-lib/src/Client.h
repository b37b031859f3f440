#pragma once
// A socket that connects with a time-out, reads and writes a stream behind a readiness
// wait, and sends and receives datagrams. Addresses are IPv4 values in host byte order;
// time-outs are in microseconds. Used by one thread at a time; no operation throws.
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include "Socket.h"

class Client : public Socket {
 public:
  // How long Write waits for room in the send buffer.
  static constexpr long kWriteTimeoutMicroseconds = 5'000'000;
  // Refusals the peer's system reported (ECONNREFUSED on a connected socket) that one
  // receive or send takes before it gives up. Each is a datagram of ours refused, or an
  // ICMP error anyone on the way can forge; taking one clears it, and only another that
  // arrives between two system calls, a microsecond apart, raises it again. Far more than
  // a flood on a LAN makes in a row; bounded so that none can hold the audio thread.
  static constexpr int kMostRefusalsTaken = 64;

  Client(std::uint16_t port, int type);
  ~Client() override;

  // Connects to address at the socket's port. 0 on success, -1 on failure or time-out
  // (errno tells which). A failed connect may leave the socket non-blocking.
  int Connect(std::uint32_t address, long timeoutMicroseconds);
  // Makes a datagram socket hear only address at the socket's port: the kernel drops
  // what others send before it is queued. 0 on success, -1 on failure (errno tells why).
  int ConnectDatagrams(std::uint32_t address);

  // Waits until readable, then reads once: the byte count (0 when the peer closed),
  // 0 when nothing became readable in time, -1 on error or an invalid handle.
  int Read(void* buffer, std::size_t size, long timeoutMicroseconds);

  // Waits up to 5 s until writable, then writes once: the byte count, -1 on error,
  // 0 when the socket did not become writable or the handle is invalid.
  int Write(const void* data, std::size_t length);

  // 0, or -1 after writing "setsockopt: <reason>" to standard error. The system may
  // grant less than asked without an error (Linux: no more than net.core.rmem_max).
  int SetReceiveBufferSize(int bytes);
  int SetSendBufferSize(int bytes);
  // What the system charges received datagrams against, bookkeeping included (Linux
  // doubles the size asked for); 0 when it cannot be read.
  int ReceiveBufferSize() const;
  // Has the kernel stamp each received datagram's arrival (SO_TIMESTAMPNS), which a
  // receive with room for control data gets. 0, or -1 (errno tells why).
  int StampArrivals();

  // Waits until a datagram is waiting, then receives it: its byte count, with the sender
  // stored in from and fromLength when given; 0 when nothing came, the handle is invalid
  // or the receive failed (logged). With a time-out of 0 it only looks: the receive
  // itself does not wait.
  int Receive(void* buffer, std::size_t size, sockaddr_in* from, socklen_t* fromLength, long timeoutMicroseconds);
  // Receives what is waiting, up to count datagrams, without waiting, in one system
  // call: how many, each one's length in its msg_len; 0 when nothing was waiting, the
  // handle is invalid or the receive failed (logged). Fewer than count means the queue
  // was empty, or that a refusal the peer's system reported came meanwhile, which the next
  // receive takes. A refusal (ECONNREFUSED on a connected socket: a datagram of ours found
  // no port there) is taken, not logged, and the receive made again until it brings
  // datagrams, finds none, or fails otherwise (kMostRefusalsTaken at most): datagrams
  // queued behind refusals still come.
  int ReceiveWaiting(mmsghdr* messages, unsigned count);

  // Sends one datagram: the byte count; 0 when the handle is invalid, the address is
  // missing or empty, or the send failed (logged).
  int Send(const void* data, std::size_t length, const sockaddr_in* to, socklen_t toLength);
  // Sends to address at the socket's port.
  int Send(const void* data, std::size_t length, std::uint32_t address);
  // Sends one datagram to address at the socket's port without ever waiting: a
  // datagram the send queue has no room for at once is not sent. The byte count; 0
  // when it was not sent, with errno telling why (EAGAIN: no room). Logs nothing, so
  // that the audio thread's caller counts and logs at its own pace. An earlier
  // datagram's refusal the peer's system reported is no reason to drop this one: the
  // send is made again until it is sent or fails otherwise (kMostRefusalsTaken at most).
  int SendNow(const void* data, std::size_t length, std::uint32_t address);
  // What the system grants for queued outgoing datagrams, bookkeeping included (Linux
  // doubles the size asked for); 0 when it cannot be read.
  int SendBufferSize() const;

 private:
  enum class Wait { Ready, TimedOut, Failed };
  Wait WaitFor(short events, long timeoutMicroseconds) const;
  int SetBufferSize(int option, int bytes);
  int BufferSize(int option) const;
  // sendto with flags, retried when a signal cuts it short: the byte count or -1.
  long SendTo(const void* data, std::size_t length, const sockaddr_in* to, socklen_t toLength, int flags);
};
