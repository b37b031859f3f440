// The replies of many instances on one or several units at block sizes a user will
// run, with receive buffers capped as an unprivileged process gets them on a default
// Debian system (net.core.rmem_max 212992), whatever the test machine allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QuorvinClientObject.h"
#include "UnitBlocks.h"
#include "sim/FaultRule.h"
#include "sim/UnitCounters.h"
#include "support/FakeInstance.h"
#include "support/PatchTestUnit.h"
#include "testing/QuorvinClientHooks.h"

namespace {

constexpr int kDefaultReceiveBufferMax = 212992;
constexpr std::uint32_t kHostBlocks = 12;
constexpr std::chrono::milliseconds kSocketWait{10000};
// Replies already queued are filed by the first drain; a lost one never is.
constexpr std::chrono::milliseconds kDrainWait{2000};

struct SocketCase {
  const char* name;
  int units;
  int channels;  // instances per unit, one channel each
  int hostFrames;
  // Registered at 64 frames and grown to hostFrames before streaming.
  bool grown;
};

void PrintTo(const SocketCase& c, std::ostream* out) { *out << c.name; }

// Lifts the cap whatever the test's outcome.
struct ReceiveBufferCap {
  explicit ReceiveBufferCap(int bytes) { QuorvinClientTesting::SetReceiveBufferCap(bytes); }
  ~ReceiveBufferCap() { QuorvinClientTesting::SetReceiveBufferCap(0); }
};

class UnitSockets : public testing::TestWithParam<SocketCase> {};

// Each host block's replies all sit in the client's sockets before it drains them, as
// when the host's next block comes after the unit has answered: what a socket cannot
// hold is lost.
TEST_P(UnitSockets, EveryInstancePlaysEveryBlock) {
  const SocketCase& c = GetParam();
  const QuorvinClient::UnitBlocks parts = QuorvinClient::UnitBlocksOf(c.hostFrames);
  ASSERT_GT(parts.span, 0);
  const auto span = static_cast<std::uint32_t>(parts.span);
  const ReceiveBufferCap cap(kDefaultReceiveBufferMax);
  QuorvinClient::QuorvinClient client;
  std::vector<std::unique_ptr<simunit::SimUnit>> units;
  std::vector<std::unique_ptr<FakeInstance>> instances;
  for (int u = 0; u < c.units; ++u) {
    units.push_back(StartPatchUnit());
    ASSERT_TRUE(units.back());
    for (int channel = 0; channel < c.channels; ++channel) {
      instances.push_back(
          std::make_unique<FakeInstance>(units.back()->AddressValue(), channel, c.grown ? 64 : c.hostFrames));
      client.AddInstance(instances.back().get());
    }
  }
  if (c.grown) {
    for (auto& instance : instances) {
      instance->SetBufferFrames(c.hostFrames);
      client.InstanceChanged(instance.get());
    }
  }
  const std::vector<float> left(static_cast<std::size_t>(parts.frames), 0.25f),
      right(static_cast<std::size_t>(parts.frames), -0.5f);
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  for (std::uint32_t block = 1; block <= kHostBlocks; ++block) {
    time.samplePos = static_cast<double>(block) * c.hostFrames;
    time.nanoSeconds = time.samplePos * 1e9 / time.sampleRate;
    for (auto& instance : instances) {
      instance->bufferCount = client.NextBlock(instance.get(), time.nanoSeconds, span);
      ASSERT_EQ(instance->bufferCount, block * span);
      for (std::uint32_t part = 0; part < span; ++part) {
        client.SendAudioAt(instance->bufferCount - span + 1 + part, instance->unitAddress,
                           static_cast<std::uint32_t>(instance->audioChannel.load()), &time, left.data(), right.data(),
                           parts.frames);
      }
      client.ReceiveAudio();
      client.RequestAudio(&time);
    }
    const std::uint64_t replies = static_cast<std::uint64_t>(block) * span * static_cast<std::uint64_t>(c.channels);
    for (auto& unit : units) {
      ASSERT_TRUE(unit->Streaming().Recording().WaitCounted(&simunit::UnitCounters::audioSent, replies, kSocketWait))
          << unit->Address();
    }
    // All replies of the block are queued or on their way: drained until each is filed.
    // A reply the kernel dropped never is; the time-out is only a safety net.
    const auto filed = [&] {
      return std::all_of(instances.begin(), instances.end(), [&](const auto& instance) {
        for (std::uint32_t sequence = block * span - span + 1; sequence <= block * span; ++sequence) {
          if (instance->Slot(static_cast<int>(sequence % FakeInstance::kSlots))->header.sequence != sequence)
            return false;
        }
        return true;
      });
    };
    const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
    while (!filed() && std::chrono::steady_clock::now() < deadline) {
      client.ReceiveAudio();
      std::this_thread::yield();
    }
    for (std::size_t i = 0; i < instances.size(); ++i) {
      for (std::uint32_t sequence = block * span - span + 1; sequence <= block * span; ++sequence) {
        const AudioPacket* slot = instances[i]->Slot(static_cast<int>(sequence % FakeInstance::kSlots));
        ASSERT_EQ(slot->header.sequence, sequence) << "instance " << i << " lost the reply of block " << sequence;
        ASSERT_EQ(slot->frames, parts.frames);
      }
    }
  }
  EXPECT_FALSE(client.AudioDropouts());
  for (auto& instance : instances) client.RemoveInstance(instance.get());
}

// Lifts the cap whatever the test's outcome.
struct SendBufferCap {
  explicit SendBufferCap(int bytes) { QuorvinClientTesting::SetSendBufferCap(bytes); }
  ~SendBufferCap() { QuorvinClientTesting::SetSendBufferCap(0); }
};

struct ShortfallCase {
  const char* name;
  int receiveCap;
  int sendCap;
  // What the instances are told, and of which limit.
  std::atomic<std::uint32_t> FakeInstance::*told;
  std::atomic<std::uint32_t> FakeInstance::*other;
  const char* limit;
};

void PrintTo(const ShortfallCase& c, std::ostream* out) { *out << c.name; }

class UnitSocketsShortfall : public testing::TestWithParam<ShortfallCase> {};

// A limit too small for even one reply or one audio datagram a socket: every instance
// on that unit is told the limit that would hold its unit's share, and that limit does;
// a unit whose datagrams fit is told nothing.
TEST_P(UnitSocketsShortfall, EachInstanceIsToldTheLimitThatWouldHoldItsUnitsShare) {
  const ShortfallCase& c = GetParam();
  const ReceiveBufferCap receiveCap(c.receiveCap);
  const SendBufferCap sendCap(c.sendCap);
  QuorvinClient::QuorvinClient client;
  const auto large = StartPatchUnit(), small = StartPatchUnit();
  ASSERT_TRUE(large && small);
  std::vector<std::unique_ptr<FakeInstance>> instances;
  const std::string log = LogOf([&] {
    for (int channel = 0; channel < 2; ++channel) {
      instances.push_back(std::make_unique<FakeInstance>(large->AddressValue(), channel, 4096));
      client.AddInstance(instances.back().get());
    }
  });
  // A unit whose replies and datagrams fit.
  FakeInstance other(small->AddressValue(), 0, 64);
  client.AddInstance(&other);
  const std::uint32_t needed = (*instances[0].*c.told).load();
  EXPECT_GT(needed, static_cast<std::uint32_t>(std::max(c.receiveCap, c.sendCap)));
  EXPECT_EQ((*instances[1].*c.told).load(), needed);
  for (const auto& instance : instances) EXPECT_EQ((*instance.*c.other).load(), 0u);
  EXPECT_EQ((other.*c.told).load(), 0u);
  EXPECT_NE(log.find(std::string(c.limit) + " is at least " + std::to_string(needed)), std::string::npos) << log;

  if (c.receiveCap > 0) QuorvinClientTesting::SetReceiveBufferCap(static_cast<int>(needed));
  if (c.sendCap > 0) QuorvinClientTesting::SetSendBufferCap(static_cast<int>(needed));
  client.InstanceChanged(instances[0].get());
  for (const auto& instance : instances) EXPECT_EQ((*instance.*c.told).load(), 0u);
  client.RemoveInstance(&other);
  for (auto& instance : instances) client.RemoveInstance(instance.get());
}

INSTANTIATE_TEST_SUITE_P(Table, UnitSocketsShortfall,
                         testing::Values(ShortfallCase{"ReceiveBuffer", 16384, 0, &FakeInstance::receiveBufferNeeded,
                                                       &FakeInstance::sendBufferNeeded, "net.core.rmem_max"},
                                         // Room for the small unit's datagrams beside the requests' reserve, not
                                         // for one of 4096 frames.
                                         ShortfallCase{"SendBuffer", 0, 32768, &FakeInstance::sendBufferNeeded,
                                                       &FakeInstance::receiveBufferNeeded, "net.core.wmem_max"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BurstCase {
  const char* name;
  unsigned latency;    // unit blocks
  std::uint32_t held;  // blocks whose replies the unit holds back, all shorter than the latency
};

void PrintTo(const BurstCase& c, std::ostream* out) { *out << c.name; }

class ReplyBursts : public testing::TestWithParam<BurstCase> {};

// The unit holds back the replies of several blocks in a row and sends them in one
// burst with the answers of the next, as a unit or a machine that stalls for less than
// the latency does: every reply of the burst waits in the client's sockets before a
// drain, and none may be lost. 16 instances at 256 frames on one unit, the receive
// buffers capped as on a stock Debian; the latency set after the instances registered.
TEST_P(ReplyBursts, RepliesHeldForLessThanTheLatencyAreAllFiled) {
  const BurstCase& c = GetParam();
  constexpr int kInstances = 16;
  constexpr int kFrames = 256;
  constexpr std::uint32_t kFirstHeld = 3;
  const std::uint32_t burst = kFirstHeld + c.held;
  ASSERT_LT(c.held + 1, static_cast<std::uint32_t>(FakeInstance::kSlots));
  const ReceiveBufferCap cap(kDefaultReceiveBufferMax);
  QuorvinClient::QuorvinClient client;
  const auto unit = StartPatchUnit();
  ASSERT_TRUE(unit);
  std::vector<std::unique_ptr<FakeInstance>> instances;
  for (int channel = 0; channel < kInstances; ++channel) {
    instances.push_back(std::make_unique<FakeInstance>(unit->AddressValue(), channel, kFrames));
    client.AddInstance(instances.back().get());
  }
  client.SetBufferLatency(c.latency);
  // Each held block's replies go out after the answers of block `burst`.
  for (std::uint32_t sequence = kFirstHeld; sequence < burst; ++sequence) {
    simunit::FaultRule delay;
    delay.kind = simunit::FaultKind::Delay;
    delay.sequence = sequence;
    delay.amount = static_cast<int>(burst - sequence);
    unit->Streaming().AddFault(delay);
  }
  const std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.5f);
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  for (std::uint32_t block = 1; block <= burst; ++block) {
    time.samplePos = static_cast<double>(block) * kFrames;
    time.nanoSeconds = time.samplePos * 1e9 / time.sampleRate;
    for (auto& instance : instances) {
      instance->bufferCount = client.NextBlock(instance.get(), time.nanoSeconds);
      ASSERT_EQ(instance->bufferCount, block);
      client.SendAudioAt(block, instance->unitAddress, static_cast<std::uint32_t>(instance->audioChannel.load()), &time,
                         left.data(), right.data(), kFrames);
      // Drained while the replies come in time; from the first held block on, the
      // burst is what the next drain finds.
      if (block < kFirstHeld) client.ReceiveAudio();
      client.RequestAudio(&time);
    }
  }
  ASSERT_TRUE(unit->Streaming().Recording().WaitCounted(&simunit::UnitCounters::audioSent,
                                                        std::uint64_t{burst} * kInstances, kSocketWait));
  const auto lost = [&] {
    int count = 0;
    for (const auto& instance : instances) {
      for (std::uint32_t sequence = kFirstHeld; sequence <= burst; ++sequence) {
        if (instance->Slot(static_cast<int>(sequence % FakeInstance::kSlots))->header.sequence != sequence) ++count;
      }
    }
    return count;
  };
  // Drained until each reply is filed; one the kernel dropped never is, and the
  // time-out is only a safety net.
  const auto deadline = std::chrono::steady_clock::now() + kDrainWait;
  while (lost() > 0 && std::chrono::steady_clock::now() < deadline) {
    client.ReceiveAudio();
    std::this_thread::yield();
  }
  EXPECT_EQ(lost(), 0) << "instance-blocks lost of " << (c.held + 1) * kInstances;
  for (auto& instance : instances) client.RemoveInstance(instance.get());
}

INSTANTIATE_TEST_SUITE_P(Table, ReplyBursts,
                         testing::Values(BurstCase{"Latency8Held4Blocks", 8, 4}, BurstCase{"Latency8Held6Blocks", 8, 6},
                                         BurstCase{"Latency16Held12Blocks", 16, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Table, UnitSockets,
                         testing::Values(SocketCase{"FourUnitsOf16At1024", 4, 16, 1024, false},
                                         SocketCase{"FourUnitsOf16At1024GrownAfterRegistering", 4, 16, 1024, true},
                                         SocketCase{"OneUnitOf16At4096", 1, 16, 4096, false},
                                         SocketCase{"OneUnitOf16At4096GrownAfterRegistering", 1, 16, 4096, true},
                                         SocketCase{"OneUnitOf8At8192", 1, 8, 8192, false},
                                         SocketCase{"OneUnitOf4At16384", 1, 4, 16384, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
