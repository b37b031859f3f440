#pragma once
// What a unit socket's send queue may still take: no more than leaves within about half
// the latency, so that what is sent arrives in time, and never so much that a block's
// request is the datagram a full queue refuses. The audio and MIDI that leave through
// the socket take room only while some is left, whole blocks at a time, and yield
// (dropped and counted by the caller) when none is; a request always goes, from a
// reserve kept for the requests.
//
// Why this rather than requests through a socket of their own: a socket is a flow of
// its own, and a queueing discipline that serves flows apart (fq_codel, Debian's
// default) would pass each request ahead of a backlog of the audio it asks for, which
// the unit has then not received. In one flow the request stays behind its audio.
//
// Why time and not bytes: on a link a little slower than the stream, a queue bounded
// only by its buffer fills and stays full, and then every block waits longer than the
// latency: everything arrives late. Bounded by what leaves in half the latency, the
// blocks the link cannot carry are dropped at once and the others arrive in time.
//
// The system counts every datagram queued against the socket's send buffer until it
// leaves the host, bookkeeping included, and refuses a datagram only once the count
// reaches the buffer. The room known is what a look at the queue (one system call)
// found, less what each datagram may cost at most since; a block the room known
// cannot take looks again first, so on a link that keeps up the look is rare. How fast
// the queue drains is measured between looks, the block counter as the clock, while
// it stays full; until then, or once it empties, the stream's own rate stands in.
//
// A host block larger than a datagram carries goes out as several unit blocks at once,
// in one burst, while the counter stands: the bound is never less than such a burst,
// and the clock is the counter, not the datagrams' sequences, which run ahead of it
// within a burst and would make a queue still busy with the burst look slow.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

class SendRoom {
 public:
  // The most a datagram of n bytes costs of a send buffer, its memory and bookkeeping
  // included. Measured on a link of Ethernet's frame size: 2n for one that fits a frame
  // (770 bytes for a request), 1.6n for one cut into frames; less on loopback.
  static constexpr std::int64_t CostOf(std::size_t bytes) { return 7 * static_cast<std::int64_t>(bytes) / 4 + 1024; }
  // Kept for the requests (120 bytes each): a host block's, over and over, some 32
  // blocks of them while the link takes nothing.
  static constexpr std::int64_t kRequestReserve = 32 * (7 * 120 / 4 + 1024);

  // What may wait to leave, in halves of a block of drain: half the latency, and a block
  // and a half at least from a latency of 2 on. On a link a little slower than the stream
  // a block is still leaving when the next comes: with room for one block, every other
  // would be turned away, where one that waits half a block more still plays. Never less
  // than a burst of `span` unit blocks, which the host hands over at once.
  static constexpr std::int64_t QueuedHalfBlocks(unsigned latency, std::size_t span) {
    const std::int64_t byLatency = latency >= 2 ? std::max<std::int64_t>(latency, 3) : 2;
    return std::max(byLatency, 2 * static_cast<std::int64_t>(std::max<std::size_t>(span, 1)));
  }

  // handle: the socket whose queue is looked at (-1: none; the system then decides).
  // capacity: the send buffer the system granted (SendBufferSize). latency: in blocks.
  // span: the most unit blocks a host block of the socket's instances makes.
  SendRoom(int handle, std::int64_t capacity, unsigned latency, std::size_t span);
  SendRoom(const SendRoom&) = delete;
  SendRoom& operator=(const SendRoom&) = delete;

  // With the stream mutex held: takes room for datagrams of `block` that cost `cost`;
  // false when the queue has none for them. A block's first datagram is let in only
  // when the whole block fits (as large as the last one was); the rest of a block
  // turned away are turned away too, so that whole blocks are lost, not some channels
  // of every block. `now`: the block counter, the clock of the drain's measurement.
  bool Claim(std::int64_t cost, std::uint32_t block, std::uint32_t now) {
    if (block != block_ || left_ < cost) [[unlikely]]
      return ClaimSlowly(cost, block, now);
    left_ -= cost;
    offered_ += cost;
    sending_.fetch_add(cost, std::memory_order_relaxed);
    return true;
  }
  // With the stream mutex held, at a datagram of a block on any of a unit's sockets:
  // starts `block` as Claim would (cost: its first datagram's) without taking room;
  // false when this queue turns the whole block away. Refuse turns a started block away:
  // a unit whose sockets do not all take their share of a block sends it on none.
  bool Admit(std::int64_t cost, std::uint32_t block, std::uint32_t now);
  void Refuse(std::uint32_t block);
  // Any thread, once the claimed datagrams were handed to the system (or not sent).
  void Release(std::int64_t cost) { sending_.fetch_sub(cost, std::memory_order_release); }
  // With the stream mutex held: a request went out; it takes room, never refused.
  void Spend(std::int64_t cost) { left_ -= cost; }

 private:
  bool ClaimSlowly(std::int64_t cost, std::uint32_t block, std::uint32_t now);
  void StartBlock(std::int64_t cost, std::uint32_t block, std::uint32_t now);
  void Look(std::uint32_t now);
  // How fast the queue drained since the last look, from what this one found queued
  // (in the system's count) and ahead of the next datagram (queued and leaving, in costs).
  void MeasureDrain(std::int64_t queued, std::int64_t ahead, std::uint32_t now);

  const int handle_;
  const std::int64_t capacity_;
  // What may wait, in halves of a block of drain, and the blocks a measurement of the
  // drain covers at least, so that a host that runs its blocks in bursts does not skew it.
  // A host block's burst, in unit blocks.
  const std::int64_t halfBlocksQueued_;
  const std::int64_t span_;
  const std::uint32_t measuredBlocks_;

  // All under the stream mutex. The room known, in costs: below any cost until the
  // first look.
  std::int64_t left_ = -1;
  // Room under the buffer beyond the time bound, for the rest of a block let in while
  // it turns out larger than the last.
  std::int64_t slack_ = 0;
  // The block the datagrams are of, and what they cost so far; the last block's cost.
  std::uint32_t block_ = 0;
  bool started_ = false;
  std::int64_t offered_ = 0;
  std::int64_t blockCost_ = 0;
  // The block is turned away: left_ is parked far below any cost meanwhile.
  bool refusing_ = false;
  std::int64_t parkedLeft_ = 0;
  // Costs over the system's count, from the last block's first datagram (x1024).
  std::int64_t costPerCharge_ = 1024;

  // The last look: the counter then, left_ after it, and what was queued or leaving then.
  bool looked_ = false;
  std::uint32_t lookCounter_ = 0;
  std::int64_t leftAtLook_ = 0;
  std::int64_t queuedAtLook_ = 0;
  // The drain measured so far in this measurement, the blocks since the looks last
  // found the queue busy, and the last drain measured (0: none).
  std::int64_t drained_ = 0;
  std::uint32_t drainedBlocks_ = 0;
  std::uint32_t emptyBlocks_ = 0;
  std::int64_t drainPerBlock_ = 0;

  // Claimed and not yet handed to the system, so not yet in the queue a look sees.
  std::atomic<std::int64_t> sending_{0};
};
