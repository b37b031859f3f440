// The least a host's audio threads can do for one block of streaming instances: the
// work the protocol needs and nothing else, in the places the client puts it.
//
// Per instance: it stamps the block's time and number into the instance's audio
// datagram, writes its input (both channels) there in network order, sends it with one
// `sendto`, and plays its block of `latency` blocks ago from its receive ring into its
// output (silence when the ring does not hold it). Per block: the first instance to
// start drains every unit socket with `recvmmsg` 64 datagrams at a time, checks each
// reply (size, kind, sender, frames, channel) and decodes its samples out of network
// order into its instance's ring, and receives until every reply of the block the
// instances play now is in; the last instance to finish stamps each unit's request and
// sends it with one `sendto`. The instances of a block may run on several threads at
// once and in any order: the first and the last are counted with atomics.
//
// It uses one socket per unit with the client's buffer sizes, the client's latency, and
// the same simulated units the client streams to, which answer it as they answer the
// client. Made once, untimed: the datagrams' fixed fields, the requests' channels, the
// receive buffers and the rings.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

class BenchUnit;

class StreamingFloor {
 public:
  // The host's time of a block and its number, as a plug-in learns them from the host.
  struct BlockTime {
    std::uint32_t block = 0;
    double samplePos = 0;
    double nanoSeconds = 0;
    double ppqPos = 0;
  };

  // Instance i streams on channel i % 16 of units[i / 16].
  StreamingFloor(const std::vector<BenchUnit*>& units, int frames, int instances);
  ~StreamingFloor();
  StreamingFloor(const StreamingFloor&) = delete;
  StreamingFloor& operator=(const StreamingFloor&) = delete;

  bool Valid() const { return valid_; }
  int Instances() const { return instances_; }

  // The time of the next block, on from the last; between blocks.
  const BlockTime& NextBlock();
  // The number of the block at sample position 0 of a host's clock that starts there.
  std::uint32_t FirstBlock() const { return firstAsked_; }
  // Instance i's share of the block `time` names: two channels of `frames` in and out.
  void Step(int instance, const BlockTime& time, const float* const* inputs, float* const* outputs);

 private:
  struct UnitLink {
    int socket = -1;
    sockaddr_in address{};
    std::uint32_t addressValue = 0;
    std::vector<std::uint8_t> request;
    int firstInstance = 0;
    int instances = 0;
  };

  void Drain(const BlockTime& time);
  void DrainOnce();
  void File(const UnitLink& link, const std::uint8_t* reply, std::size_t bytes, const sockaddr_in& sender);
  bool AllIn(std::uint32_t block) const;
  void SendRequests(const BlockTime& time);
  float* Slot(int instance, std::uint32_t block);

  const int frames_;
  const int instances_;
  const std::size_t audioBytes_;
  const std::size_t slotFloats_;
  std::vector<UnitLink> links_;
  std::vector<std::uint8_t> audio_;  // per instance, audioBytes_ apart
  // Per instance: kSlots blocks of both channels, and the block each slot holds.
  std::vector<float> rings_;
  std::vector<std::atomic<std::uint32_t>> held_;
  // The receive batch.
  std::vector<std::uint8_t> replies_;
  std::vector<mmsghdr> messages_;
  std::vector<iovec> vectors_;
  std::vector<sockaddr_in> senders_;
  // The blocks so far, the first that was asked for, and the current block's parts.
  BlockTime next_;
  std::uint32_t firstAsked_ = 0;
  std::atomic<std::uint32_t> drainedBlock_;
  std::atomic<int> finished_{0};
  bool valid_ = true;
};

}  // namespace bench
