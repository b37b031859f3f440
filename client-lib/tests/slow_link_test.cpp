// Streaming over a link slower than the stream, in a network namespace of the test's
// own whose loopback a token bucket slows to almost nothing: the sockets' send
// queues fill and stay full. A streaming operation must never wait for room: the
// datagram is dropped, counted as a dropout and logged, the blocks go on, and once
// the link is back the stream recovers by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QuorvinClientObject.h"
#include "sim/PrivateLoopback.h"
#include "sim/Recorder.h"
#include "sim/UnitCounters.h"
#include "support/FakeInstance.h"
#include "support/PatchTestUnit.h"
#include "testing/QuorvinClientHooks.h"

namespace {

// A few datagrams get through on the bucket's burst, then about 125 bytes a second:
// the link stays full for as long as the test runs. The queue's limit is far above
// what the sockets' send buffers hold, so the queue never drops; the send buffers fill.
constexpr char kStalledLink[] = "tbf rate 1kbit burst 4kb limit 64mb";
constexpr char kOpenLink[] = "tbf rate 10gbit burst 4mb limit 64mb";
// Twice the rate of 16 channels at 4096 frames, 48 kHz.
constexpr char kFastLinkRate[] = "100mbit";
constexpr int kSlowLinkFrames = 64;
// Safety nets only: the tests wait for events.
constexpr std::chrono::milliseconds kWait{20000};
// ThreadSanitizer slows every call many times over: a host paced in real time falls behind
// and catches up all the time there, so what the link lost is reported, not judged.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSlowLinkLossJudged = false;
#else
constexpr bool kSlowLinkLossJudged = true;
#endif
constexpr int kMostBlocks = 100000;
// Enough dropped datagrams to show that the blocks go on dropping, not just one.
constexpr std::uint64_t kDropsToSee = 20;

class SlowLink : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!simunit::EnterPrivateLoopback(&why)) GTEST_SKIP() << "no network namespace of the test's own: " << why;
    unit_ = StartPatchUnit();
    ASSERT_TRUE(unit_);
    instance_ = std::make_unique<FakeInstance>(unit_->AddressValue(), 0, kSlowLinkFrames);
    client_.AddInstance(instance_.get());
  }

  void TearDown() override {
    if (instance_) client_.RemoveInstance(instance_.get());
    // What a case left shaped, failed or not.
    if (shaped_) simunit::UnshapeLoopback(nullptr);
  }

  void Shape(const char* qdisc) {
    std::string why;
    ASSERT_TRUE(simunit::ShapeLoopback(qdisc, &why)) << why;
    shaped_ = true;
  }
  void Unshape() {
    std::string why;
    ASSERT_TRUE(simunit::UnshapeLoopback(&why)) << why;
    shaped_ = false;
  }

  // One host block of the instance: the counter, its audio, the drain, the request.
  std::uint32_t Block() {
    ++time_;
    VstTimeInfo time{};
    time.sampleRate = 44100.0;
    time.samplePos = time_ * kSlowLinkFrames;
    time.nanoSeconds = time_ * 1.0e6;
    instance_->bufferCount = client_.NextBlock(instance_.get(), time.nanoSeconds);
    client_.SendAudio(unit_->AddressValue(), 0, &time, samples_.data(), samples_.data() + kSlowLinkFrames,
                      kSlowLinkFrames);
    client_.ReceiveAudio();
    client_.RequestAudio(&time);
    return instance_->bufferCount;
  }

  // In place of the one instance: `count` instances on the unit, on channels 0 and up.
  std::vector<std::unique_ptr<FakeInstance>> InstancesOnTheUnit(int count, int frames) {
    client_.RemoveInstance(instance_.get());
    instance_.reset();
    std::vector<std::unique_ptr<FakeInstance>> instances;
    for (int channel = 0; channel < count; ++channel) {
      instances.push_back(std::make_unique<FakeInstance>(unit_->AddressValue(), channel, frames));
      client_.AddInstance(instances.back().get());
    }
    return instances;
  }

  // One host block of every instance, each with `samples` (two channels of `frames`).
  void StreamBlock(const std::vector<std::unique_ptr<FakeInstance>>& instances, const VstTimeInfo& time,
                   const std::vector<float>& samples, int frames) {
    for (const auto& instance : instances) {
      instance->bufferCount = client_.NextBlock(instance.get(), time.nanoSeconds);
      client_.SendAudio(unit_->AddressValue(), static_cast<std::uint32_t>(instance->audioChannel.load()), &time,
                        samples.data(), samples.data() + frames, frames);
      client_.ReceiveAudio();
      client_.RequestAudio(&time);
    }
  }

  // Runs blocks, each answered by the unit, until one block's reply is filed into the
  // instance's ring; false when none is within the safety net.
  bool StreamUntilFiled() {
    for (int i = 0; i < 50; ++i) {
      const std::uint32_t block = Block();
      if (!unit_->WaitAnswered(block, kWait)) continue;
      const int slot = static_cast<int>(block % FakeInstance::kSlots);
      const auto deadline = std::chrono::steady_clock::now() + kWait;
      while (std::chrono::steady_clock::now() < deadline) {
        client_.ReceiveAudio();
        if (instance_->Slot(slot)->header.sequence == block) return true;
        std::this_thread::yield();
      }
    }
    return false;
  }

  QuorvinClient::QuorvinClient client_;
  std::unique_ptr<simunit::SimUnit> unit_;
  std::unique_ptr<FakeInstance> instance_;
  std::vector<float> samples_ = std::vector<float>(2 * kSlowLinkFrames, 0.25f);
  double time_ = 0;
  bool shaped_ = false;
};

TEST_F(SlowLink, AFullSendQueueDropsTheDatagramAndTheStreamRecovers) {
  ASSERT_TRUE(StreamUntilFiled()) << "the stream did not play before the link slowed down";
  EXPECT_EQ(client_.DroppedSends(), 0u);

  Shape(kStalledLink);
  client_.SetAudioDropouts(false);
  bool waited = false;
  const std::string log = LogOf([&] {
    // On a thread of its own, so that a send that waits for room shows as blocks that
    // do not finish, and the test can let it go.
    auto blocks = std::async(std::launch::async, [&] {
      for (int i = 0; i < kMostBlocks && client_.DroppedSends() < kDropsToSee; ++i) Block();
    });
    if (blocks.wait_for(kWait) != std::future_status::ready) {
      waited = true;
      simunit::UnshapeLoopback(nullptr);
    }
    blocks.wait();
  });
  ASSERT_FALSE(waited) << "a streaming send waited for room in the full send queue";
  EXPECT_GE(client_.DroppedSends(), kDropsToSee);
  EXPECT_TRUE(client_.AudioDropouts()) << "the dropout light does not show the dropped datagrams";
  EXPECT_NE(log.find("send dropped"), std::string::npos) << log;

  // The link is back: the stream plays again, and sends go through.
  Unshape();
  ASSERT_TRUE(StreamUntilFiled()) << "the stream did not recover once the link did";
  const std::uint64_t dropped = client_.DroppedSends();
  ASSERT_TRUE(StreamUntilFiled());
  EXPECT_EQ(client_.DroppedSends(), dropped);
}

// On a stalled link the audio fills the send queue and is dropped, block after block;
// the requests keep room of their own in the queue (some 32 host blocks of them while
// nothing leaves), so once the link is back every one of them reaches the unit: none
// is lost behind the audio it asks for.
TEST_F(SlowLink, EveryRequestReachesTheUnitBehindAFullSendQueue) {
  constexpr std::uint64_t kBlocksBehind = 32;
  ASSERT_TRUE(StreamUntilFiled()) << "the stream did not play before the link slowed down";
  const simunit::Recorder& recording = unit_->Streaming().Recording();
  const std::uint64_t before = recording.Counters().requests;

  Shape(kStalledLink);
  std::uint64_t blocks = 0;
  // Until the audio no longer fits in the send queue, then some blocks more.
  for (; blocks < static_cast<std::uint64_t>(kMostBlocks) && client_.DroppedSends() == 0; ++blocks) Block();
  ASSERT_GT(client_.DroppedSends(), 0u) << "the send queue never filled";
  for (std::uint64_t i = 0; i < kBlocksBehind; ++i, ++blocks) Block();
  // The audio of each of them, and nothing else.
  EXPECT_EQ(client_.DroppedSends(), kBlocksBehind + 1);
  EXPECT_TRUE(client_.AudioDropouts());

  // The same link back at full speed: what its queue holds goes on to the unit.
  Shape(kOpenLink);
  EXPECT_TRUE(recording.WaitCounted(&simunit::UnitCounters::requests, before + blocks, kWait))
      << recording.Counters().requests - before << " of " << blocks << " requests reached the unit";
  EXPECT_EQ(recording.Counters().requests, before + blocks);
}

// Twelve instances on one unit at a large block size: the send queue holds a whole
// block of theirs, so a block sent while the link is stalled loses nothing, and only
// the blocks behind it are dropped. (A queue of the size that suits small blocks holds
// about eight of these datagrams; what one block asks for stays within what an
// unprivileged process may have on a default system, net.core.wmem_max 212992.)
TEST_F(SlowLink, TheSendQueueHoldsOneBlockOfAUnitsInstances) {
  constexpr int kInstances = 12;
  constexpr int kLargeFrames = 2048;
  const auto instances = InstancesOnTheUnit(kInstances, kLargeFrames);
  const std::vector<float> samples(2 * kLargeFrames, 0.25f);
  auto block = [&] {
    ++time_;
    VstTimeInfo time{};
    time.sampleRate = 44100.0;
    time.samplePos = time_ * kLargeFrames;
    time.nanoSeconds = time_ * 1.0e6;
    StreamBlock(instances, time, samples, kLargeFrames);
  };

  Shape(kStalledLink);
  block();
  EXPECT_EQ(client_.DroppedSends(), 0u) << "a block of the unit's instances did not fit in the send queue";
  for (int i = 0; i < 100 && client_.DroppedSends() == 0; ++i) block();
  EXPECT_GT(client_.DroppedSends(), 0u);
  for (auto& instance : instances) client_.RemoveInstance(instance.get());
  Unshape();
}

// 16 instances at 4096 frames on one unit over a link that carries twice the stream,
// with both socket limits at a stock Debian's (net.core.rmem_max and wmem_max 212992):
// a block's datagrams (16 of 32884 bytes) take some 40 ms to leave, so all of them wait
// in the send queues at once, as on a gigabit link behind a host that sends a block's
// instances in a burst. They fit the queues the system grants, spread over the unit's
// sockets: none is refused, and no instance is told of a shortfall.
TEST_F(SlowLink, SixteenInstancesAt4096FramesFitTheSendQueuesOfAStockKernel) {
  constexpr int kStockLimit = 212992;
  constexpr int kInstances = 16;
  constexpr int kLargeFrames = 4096;
  constexpr std::uint64_t kBlocks = 8;
  struct StockLimits {
    StockLimits() {
      QuorvinClientTesting::SetReceiveBufferCap(kStockLimit);
      QuorvinClientTesting::SetSendBufferCap(kStockLimit);
    }
    ~StockLimits() {
      QuorvinClientTesting::SetReceiveBufferCap(0);
      QuorvinClientTesting::SetSendBufferCap(0);
    }
  } limits;
  const auto instances = InstancesOnTheUnit(kInstances, kLargeFrames);
  for (const auto& instance : instances) EXPECT_EQ(instance->sendBufferNeeded.load(), 0u);
  const std::vector<float> samples(2 * kLargeFrames, 0.25f);
  std::string why;
  ASSERT_TRUE(simunit::ShapeLoopbackTo(unit_->AddressValue(), kFastLinkRate, &why)) << why;
  shaped_ = true;
  for (std::uint64_t block = 1; block <= kBlocks; ++block) {
    VstTimeInfo time{};
    time.sampleRate = 48000.0;
    time.samplePos = static_cast<double>(block) * kLargeFrames;
    time.nanoSeconds = time.samplePos * 1e9 / time.sampleRate;
    StreamBlock(instances, time, samples, kLargeFrames);
    // Every channel answered: the block's audio all reached the unit.
    ASSERT_TRUE(
        unit_->Streaming().Recording().WaitCounted(&simunit::UnitCounters::audioSent, block * kInstances, kWait))
        << "block " << block << ": " << client_.DroppedSends()
        << " datagrams refused; unit: " << unit_->Streaming().Recording().Counters().audio << " audio, "
        << unit_->Streaming().Recording().Counters().requests << " requests, "
        << unit_->Streaming().Recording().Counters().audioSent << " replies, "
        << unit_->Streaming().Recording().Counters().sendFailures << " failed";
  }
  EXPECT_EQ(client_.DroppedSends(), 0u);
  EXPECT_FALSE(client_.AudioDropouts());
  for (auto& instance : instances) client_.RemoveInstance(instance.get());
  Unshape();
}

// A link a little slower than the stream (13 Mbit/s for the 13.4 of 4 instances at 256
// frames, 48 kHz), the host paced in real time: the blocks the link cannot carry are
// dropped, and the others reach the unit in time to be answered within the latency. A
// send queue that held more than leaves in time made every block wait longer than the
// latency, so that all of them played silence.
//
// Judged by the wait on the way: from the send to when the kernel queued the audio on
// the unit's socket. What a busy machine adds on its own (a unit's thread or a reply
// that runs late) is not the link's, and shows only in the silent share, which the
// failure message gives.
TEST_F(SlowLink, ALinkALittleSlowerThanTheStreamLosesOnlyTheShareItCannotCarry) {
  constexpr int kInstances = 4;
  constexpr int kFrames = 256;
  constexpr double kRate = 48000.0;
  constexpr char kLinkRate[] = "13mbit";
  // Judged after the first second, once the queue has filled and the drain is known. The
  // link's share is some 3 %; a quiet machine loses about 5 % in all. A host that falls
  // behind and catches up sends a burst that is dropped in part, so a busy machine loses
  // more. A queue that held more than leaves in time lost every block.
  constexpr int kWarmUpBlocks = 188;
  constexpr int kJudgedBlocks = 375;
  constexpr double kMostLost = 0.25;
  const auto instances = InstancesOnTheUnit(kInstances, kFrames);
  const std::uint32_t latency = client_.BufferLatency();
  const std::vector<float> samples(2 * kFrames, 0.25f);
  std::string why;
  ASSERT_TRUE(simunit::ShapeLoopbackTo(unit_->AddressValue(), kLinkRate, &why)) << why;
  shaped_ = true;

  const std::chrono::duration<double> period(kFrames / kRate);
  // Reached in time: with at least a period left to answer it before it is played.
  const auto mostWait = std::chrono::duration_cast<std::chrono::system_clock::duration>(period * (latency - 1));
  // When each judged instance-block's audio was sent, by block and channel.
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::chrono::system_clock::time_point> sent;
  // Each instance plays, at its block, the reply to the block the latency before.
  const auto played = [&](FakeInstance& instance, std::uint32_t block) {
    const std::uint32_t asked = block - latency;
    const int slot = static_cast<int>(asked % FakeInstance::kSlots);
    return instance.Slot(slot)->header.sequence == asked && instance.SlotSamples(slot, 0)[0] != 0.0f;
  };
  const auto start = std::chrono::steady_clock::now();
  int silent = 0;
  for (int block = 1; block <= kWarmUpBlocks + kJudgedBlocks; ++block) {
    // The host's audio thread wakes once a period.
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(block * period));
    VstTimeInfo time{};
    time.sampleRate = kRate;
    time.samplePos = static_cast<double>(block) * kFrames;
    time.nanoSeconds = time.samplePos * 1e9 / kRate;
    for (const auto& instance : instances) {
      instance->bufferCount = client_.NextBlock(instance.get(), time.nanoSeconds);
      const auto channel = static_cast<std::uint16_t>(instance->audioChannel.load());
      if (block > kWarmUpBlocks) sent[{instance->bufferCount, channel}] = std::chrono::system_clock::now();
      client_.SendAudio(unit_->AddressValue(), channel, &time, samples.data(), samples.data() + kFrames, kFrames);
      client_.ReceiveAudio();
      client_.RequestAudio(&time);
      if (block > kWarmUpBlocks && !played(*instance, instance->bufferCount)) ++silent;
    }
  }
  // Until the unit has read what was sent and not dropped: what reaches it later was late.
  const simunit::Recorder& recording = unit_->Streaming().Recording();
  const std::uint64_t audioSends = static_cast<std::uint64_t>(kWarmUpBlocks + kJudgedBlocks) * kInstances;
  recording.WaitCounted(&simunit::UnitCounters::audio, audioSends - client_.DroppedSends(), kWait);

  std::size_t inTime = 0;
  std::size_t unstamped = 0;
  std::chrono::system_clock::duration longest{};
  for (const simunit::ReceivedDatagram& datagram : recording.Received(unitcodec::DatagramKind::Audio)) {
    const auto found = sent.find({datagram.audio->head.sequence, datagram.audio->channel});
    if (found == sent.end()) continue;
    if (datagram.arrived == std::chrono::system_clock::time_point{}) {
      ++unstamped;
      continue;
    }
    const auto wait = datagram.arrived - found->second;
    longest = std::max(longest, wait);
    if (wait <= mostWait) ++inTime;
  }
  const std::size_t judged = sent.size();
  const double lost = static_cast<double>(judged - inTime) / static_cast<double>(judged);
  const std::string seen =
      std::to_string(judged - inTime) + " of " + std::to_string(judged) +
      " instance-blocks dropped or late on the link (the longest wait " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()) + " ms, " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(mostWait).count()) + " ms allowed); " +
      std::to_string(silent) + " silent; " + std::to_string(client_.DroppedSends()) + " datagrams dropped";
  if (kSlowLinkLossJudged) {
    EXPECT_LE(lost, kMostLost) << seen;
  } else {
    std::cout << "[ slow link ] " << seen << std::endl;
  }
  EXPECT_EQ(unstamped, 0u) << "datagrams the kernel stamped no arrival on";
  // What could not leave in time was dropped and shows as a dropout.
  EXPECT_GT(client_.DroppedSends(), 0u);
  EXPECT_TRUE(client_.AudioDropouts());
  for (auto& instance : instances) client_.RemoveInstance(instance.get());
  Unshape();
}

}  // namespace
