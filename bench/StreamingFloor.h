// The least a host's audio thread can do for one block of streaming instances: the
// datagrams the protocol needs and nothing else. Per block, each instance sends its
// audio, the replies of the block before are received with one receive each, and one
// request per unit asks for the next block, in the order the client takes them. It
// uses one socket per unit with the client's buffer sizes, and the same simulated
// units the client streams to, so the units do the same work for it.
//
// The datagrams are built between blocks; Step does only the system calls.
#pragma once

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
  // run or did not carry the unit's answer, waits until the units have answered
  // the block's request, and builds the next block's datagrams. None when a unit
  // did not answer within `wait`.
  std::optional<int> Settle(std::chrono::milliseconds wait);

 private:
  struct UnitLink {
    simunit::SimUnit* unit = nullptr;
    int socket = -1;
    std::vector<std::uint8_t> request;
    int firstInstance = 0;
    int instances = 0;
  };

  void ReceiveReplies();
  void SendRequests();
  void Number(std::uint32_t sequence);

  const std::vector<float> levels_;
  std::vector<UnitLink> links_;
  std::vector<std::vector<std::uint8_t>> audio_;    // per instance
  std::vector<std::vector<std::uint8_t>> replies_;  // per instance, in the order its unit answers
  std::vector<long> replyBytes_;                    // per instance, what its receive returned
  std::uint32_t sequence_;
  bool valid_ = true;
};

}  // namespace bench
