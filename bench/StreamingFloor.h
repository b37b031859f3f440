// The least a host's audio thread can do for one block of streaming instances: the
// work the protocol needs and nothing else. Per instance, it writes its input into its
// audio datagram in network order, sends it, and copies its reply out into its output;
// per unit, it sends one request for the next block; per block, one non-blocking
// receive pass (one batched receive per unit socket, the first instance's) takes the
// replies of the block before. The order is the client's. It uses one socket per unit
// with the client's buffer sizes, and the same simulated units the client streams to,
// so the units do the same work for it.
//
// The datagrams' heads are made between blocks, as are the block numbers in them.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace simunit {
class SimUnit;
}

namespace bench {

class StreamingFloor {
 public:
  // Instance i streams on channel i % 16 of units[i / 16]; its input is levels[i].
  StreamingFloor(const std::vector<simunit::SimUnit*>& units, int frames, const std::vector<float>& levels);
  ~StreamingFloor();
  StreamingFloor(const StreamingFloor&) = delete;
  StreamingFloor& operator=(const StreamingFloor&) = delete;

  bool Valid() const { return valid_; }
  int Instances() const { return static_cast<int>(levels_.size()); }

  // Instance i's share of the block; a block is Step(0) to Step(Instances() - 1).
  void Step(int instance);

  // Between blocks: counts the instances whose reply did not come in the block just
  // run or whose output did not play the unit's answer, waits until the units have answered
  // the block's request, and builds the next block's datagrams. None when a unit
  // did not answer within `wait`.
  std::optional<int> Settle(std::chrono::milliseconds wait);

 private:
  struct UnitLink {
    simunit::SimUnit* unit = nullptr;
    int socket = -1;
    sockaddr_in address{};
    std::vector<std::uint8_t> request;
    int firstInstance = 0;
    int instances = 0;
  };
  struct Channels {
    explicit Channels(std::size_t samples, float level) : left(samples, level), right(samples, level) {}
    std::vector<float> left, right;
  };

  void Encode(int instance);
  void ReceiveReplies();
  void CopyOut(int instance);
  void SendRequests();
  void Number(std::uint32_t sequence);

  const std::vector<float> levels_;
  std::vector<UnitLink> links_;
  std::vector<Channels> inputs_;                    // per instance
  std::vector<Channels> outputs_;                   // per instance
  std::vector<std::vector<std::uint8_t>> audio_;    // per instance
  std::vector<std::vector<std::uint8_t>> replies_;  // per instance, in the order its unit answers
  std::vector<long> replyBytes_;                    // per instance, what the receive pass took
  // The receive pass's batch, one entry per instance.
  std::vector<mmsghdr> messages_;
  std::vector<iovec> vectors_;
  std::uint32_t sequence_;
  bool valid_ = true;
};

}  // namespace bench
