// Hostile peers and corrupted replies against the plug-in in the testbed host: two
// instances on channels 0 and 1 of one unit, and one reply of channel 0 forged, poisoned
// or with a bit flipped, or a flood from elsewhere all along. Each block either plays
// exactly the unit's answer to its own audio or is silent, never anything else; the
// blocks whose reply is in doubt are silent; what costs no reply costs no block; and the
// stream plays again once the send side has settled after a loss.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "PluginHarness.h"

namespace e2e {
namespace {

using simunit::FaultKind;

constexpr int kHostileFrames = 128;
constexpr std::size_t kHostileLatency = 8;
// Late enough that the instances count as connected (20 played blocks) by then.
constexpr std::uint32_t kHostileRequest = 32;
constexpr int kHostileBlocks = 64;

vsthost::HostSettings HostileSettings() {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = kHostileFrames;
  return settings;
}

// Junk sent as fast as a thread can to the plug-in's reply port from another address,
// for as long as it lives.
class ReplyPortFlood {
 public:
  ReplyPortFlood(const std::string& address, std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (fd_ < 0 || inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) {
      ADD_FAILURE() << "cannot aim a flood at " << address << ":" << port;
      return;
    }
    thread_ = std::thread([this, target] {
      const std::vector<unsigned char> junk(1140, 0x5a);
      while (!stop_.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 64; ++i) {
          if (sendto(fd_, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) > 0)
            sent_.fetch_add(1, std::memory_order_relaxed);
        }
        sched_yield();
      }
    });
  }
  ~ReplyPortFlood() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  ReplyPortFlood(const ReplyPortFlood&) = delete;
  ReplyPortFlood& operator=(const ReplyPortFlood&) = delete;

  std::uint64_t Sent() const { return sent_.load(std::memory_order_relaxed); }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

struct HostilePeerCase {
  const char* name;
  FaultKind kind;  // on the reply of channel 0 to one request; unused for a flood
  int amount;
  float value;
  bool flood;
  // The blocks each instance (channels 0 and 1) must play as silence, counted back from
  // the one that plays the faulty request's reply; none on either: no block is silent.
  std::vector<std::size_t> silentOnChannel0;
  std::vector<std::size_t> silentOnChannel1;
};

void PrintTo(const HostilePeerCase& c, std::ostream* out) { *out << c.name; }

class PluginHostilePeers : public PluginHarness, public testing::WithParamInterface<HostilePeerCase> {};

TEST_P(PluginHostilePeers, PlayExactlyTheUnitsAnswerOrSilence) {
  const HostilePeerCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* zero = LoadOnChannel(unit, 0, false, HostileSettings());
  LoadedPlugin* one = LoadOnChannel(unit, 1, false, HostileSettings());
  ASSERT_TRUE(zero && one);
  zero->host->resume();
  one->host->resume();
  RunBlock({zero, one}, kHostileFrames, &unit, 1);
  const auto requests = unit.Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), 1u);
  const std::uint32_t first = requests[0].request->head.sequence;
  std::unique_ptr<ReplyPortFlood> flood;
  if (c.flood) {
    flood = std::make_unique<ReplyPortFlood>(requests[0].sourceAddress, requests[0].sourcePort);
  } else {
    unit.Streaming().AddFault(
        {.kind = c.kind, .sequence = first + kHostileRequest, .channel = 0u, .amount = c.amount, .value = c.value});
  }
  for (int n = 2; n <= kHostileBlocks; ++n) {
    RunBlock({zero, one}, kHostileFrames, &unit, static_cast<std::uint64_t>(n));
  }
  if (flood) {
    EXPECT_GT(flood->Sent(), 0u);
    flood.reset();
  }
  const std::size_t silentZero = CountSilentOrFail(*zero, kHostileLatency, kHostileLatency);
  const std::size_t silentOne = CountSilentOrFail(*one, kHostileLatency, kHostileLatency);
  if (c.silentOnChannel0.empty() && c.silentOnChannel1.empty()) {
    EXPECT_EQ(silentZero, 0u);
    EXPECT_EQ(silentOne, 0u);
  }
  const std::size_t played = kHostileRequest + kHostileLatency;
  const auto silent = [](const std::vector<float>& block) {
    return std::all_of(block.begin(), block.end(), [](float sample) { return sample == 0.0f; });
  };
  for (const auto& [plugin, back] : {std::pair{zero, &c.silentOnChannel0}, std::pair{one, &c.silentOnChannel1}}) {
    std::size_t touched = played + 1;
    for (const std::size_t blocks : *back) {
      const std::size_t block = played - blocks;
      touched = std::min(touched, block);
      EXPECT_TRUE(silent(plugin->outLeft[block]) && silent(plugin->outRight[block]))
          << "stream " << plugin->stream << " played block " << block << ", whose reply is in doubt";
    }
    // Nothing before the fault is touched (every block already played exactly or was
    // silent), and the stream plays again after it: the send side may still shed a block
    // or two while it settles after a loss.
    for (std::size_t block = kHostileLatency; block < touched; ++block) {
      EXPECT_FALSE(silent(plugin->outLeft[block])) << "stream " << plugin->stream << " block " << block;
    }
    const std::size_t settled = played + 2 * kHostileLatency;
    std::size_t playing = 0;
    for (std::size_t block = settled; block < plugin->outLeft.size(); ++block) {
      if (!silent(plugin->outLeft[block])) ++playing;
    }
    EXPECT_GE(2 * playing, plugin->outLeft.size() - settled) << "stream " << plugin->stream << " hardly plays again";
  }
}

constexpr float kHostileNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kHostileInfinity = std::numeric_limits<float>::infinity();

// Flipped back by 2, the reply lands on a block asked for, answered and not played yet:
// with two replies for it that differ, that block is silent too. Flipped onto another
// instance's channel, its reply for that block is in doubt as well.
INSTANTIATE_TEST_SUITE_P(
    Peers, PluginHostilePeers,
    testing::Values(HostilePeerCase{"ForgedFromAnotherPortOfTheUnit", FaultKind::ForgedPort, 0, 0.0f, false, {}, {}},
                    HostilePeerCase{"FloodFromAnotherAddress", FaultKind::Drop, 0, 0.0f, true, {}, {}},
                    HostilePeerCase{"NotANumber", FaultKind::Sample, 0, kHostileNaN, false, {0}, {}},
                    HostilePeerCase{"Infinity", FaultKind::Sample, 0, -kHostileInfinity, false, {0}, {}},
                    HostilePeerCase{"Huge", FaultKind::Sample, 0, 1e30f, false, {0}, {}},
                    HostilePeerCase{"ABillion", FaultKind::Sample, 0, 1e9f, false, {0}, {}},
                    HostilePeerCase{"SequenceBitFlippedBack", FaultKind::Renumber, -2, 0.0f, false, {0, 2}, {}},
                    HostilePeerCase{"SequenceBitFlippedAhead", FaultKind::Renumber, 4, 0.0f, false, {0}, {}},
                    HostilePeerCase{"SequenceHighBitFlipped", FaultKind::Renumber, 1 << 20, 0.0f, false, {0}, {}},
                    HostilePeerCase{
                        "ChannelBitFlippedOntoAnotherInstance", FaultKind::Rechannel, 1, 0.0f, false, {0}, {0}},
                    HostilePeerCase{"ChannelBitFlippedOntoNoInstance", FaultKind::Rechannel, 4, 0.0f, false, {0}, {}}),
    [](const testing::TestParamInfo<HostilePeerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
