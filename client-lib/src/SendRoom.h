#pragma once
// What a unit socket's send queue surely still takes, so that a block's request is
// never the datagram a full queue refuses: the audio and MIDI that leave through the
// socket take room only while some is left beside a reserve kept for the requests,
// and yield (dropped and counted by the caller) when none is; a request always goes.
//
// Why this rather than requests through a socket of their own: a socket is a flow of
// its own, and a queueing discipline that serves flows apart (fq_codel, Debian's
// default) would pass each request ahead of a backlog of the audio it asks for, which
// the unit has then not received. In one flow the request stays behind its audio.
//
// The system counts every datagram queued against the socket's send buffer until it
// leaves the host, bookkeeping included, and refuses a datagram only once the count
// reaches the buffer. The room known is what a look at the queue (one system call)
// found, less what each datagram may cost at most since; a datagram the room known
// cannot take looks again first, so on a link that keeps up the look is rare.
#include <atomic>
#include <cstddef>
#include <cstdint>

class Client;

class SendRoom {
 public:
  // The most a datagram of n bytes costs of a send buffer, its memory and bookkeeping
  // included. Measured on a link of Ethernet's frame size: 2n for one that fits a frame
  // (770 bytes for a request), 1.6n for one cut into frames; less on loopback.
  static constexpr std::int64_t CostOf(std::size_t bytes) { return 7 * static_cast<std::int64_t>(bytes) / 4 + 1024; }
  // Kept for the requests (120 bytes each): a host block's, over and over, some 32
  // blocks of them while the link takes nothing.
  static constexpr std::int64_t kRequestReserve = 32 * (7 * 120 / 4 + 1024);

  // capacity: the send buffer the system granted (SendBufferSize).
  SendRoom(Client* socket, std::int64_t capacity) : socket_(socket), capacity_(capacity) {}
  SendRoom(const SendRoom&) = delete;
  SendRoom& operator=(const SendRoom&) = delete;

  // With the stream mutex held: takes room for datagrams that cost `cost`; false when
  // the queue has none for them beside the reserve.
  bool Claim(std::int64_t cost);
  // Any thread, once the claimed datagrams were handed to the system (or not sent).
  void Release(std::int64_t cost) { sending_.fetch_sub(cost, std::memory_order_release); }
  // With the stream mutex held: a request went out; it takes room, never refused.
  void Spend(std::int64_t cost) { left_ -= cost; }

 private:
  void Look();

  Client* const socket_;
  const std::int64_t capacity_;
  // Under the stream mutex. Below any cost until the first look.
  std::int64_t left_ = -1;
  // Claimed and not yet handed to the system, so not yet in the queue a look sees.
  std::atomic<std::int64_t> sending_{0};
};
