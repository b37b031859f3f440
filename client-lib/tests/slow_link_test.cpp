// Streaming over a link slower than the stream, in a network namespace of the test's
// own whose loopback a token bucket slows to almost nothing: the sockets' send
// queues fill and stay full. A streaming operation must never wait for room: the
// datagram is dropped, counted as a dropout and logged, the blocks go on, and once
// the link is back the stream recovers by itself. And over one way of a unit's link a
// little slower than the stream, the host paced in real time: the share the link
// cannot carry is lost, whole blocks on every instance alike, and the rest plays.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "sim/PrivateLoopback.h"
#include "sim/Recorder.h"
#include "sim/UnitCounters.h"
#include "support/FakeInstance.h"
#include "support/PatchTestUnit.h"
#include "test_support.h"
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
// The host, the unit and the kernel's work on a shaped link each need a core of their own
// for a loss to be the link's: on fewer, a host paced in real time falls behind as well.
constexpr unsigned kSlowLinkCores = 4;
constexpr int kMostBlocks = 100000;
// Enough dropped datagrams to show that the blocks go on dropping, not just one.
constexpr std::uint64_t kDropsToSee = 20;
// The host's rate in the cases paced in real time.
constexpr double kRealTimeRate = 48000.0;
// Debian's net.core.rmem_max and wmem_max, what an unprivileged process gets.
constexpr int kStockLimit = 212992;

using Instances = std::vector<std::unique_ptr<FakeInstance>>;

// The socket limits of a stock Debian for as long as it lives.
struct StockSocketLimits {
  StockSocketLimits() {
    QuorvinClientTesting::SetReceiveBufferCap(kStockLimit);
    QuorvinClientTesting::SetSendBufferCap(kStockLimit);
  }
  ~StockSocketLimits() {
    QuorvinClientTesting::SetReceiveBufferCap(0);
    QuorvinClientTesting::SetSendBufferCap(0);
  }
  StockSocketLimits(const StockSocketLimits&) = delete;
  StockSocketLimits& operator=(const StockSocketLimits&) = delete;
};

// What `datagrams` of `bytes` a block cost a shaped link per second, at `frames` a
// block and the real-time rate.
double BitsPerSecond(std::size_t bytes, int datagrams, int frames) {
  return 8.0 * static_cast<double>(simunit::ShapedBytesOf(bytes)) * datagrams * kRealTimeRate / frames;
}

// An instance's audio datagram, and the unit's reply to it: one size.
std::size_t AudioBytes(int frames) {
  unitcodec::AudioDatagram audio;
  audio.frames = static_cast<std::uint16_t>(frames);
  audio.samples.assign(2 * static_cast<std::size_t>(frames), 0.25f);
  return unitcodec::EncodeAudio(audio).size();
}

// What the stream of `instances` at `frames` costs the way to the unit: their audio
// and a request a block (a unit with several sockets is asked from each, a few hundred
// bytes more).
double StreamThere(int instances, int frames) {
  return BitsPerSecond(AudioBytes(frames), instances, frames) +
         BitsPerSecond(unitcodec::EncodeAudioRequest({}).size(), 1, frames);
}

// What it costs the way back: the unit's replies.
double StreamBack(int instances, int frames) { return BitsPerSecond(AudioBytes(frames), instances, frames); }

// Slows one way of a unit's link: simunit::ShapeLoopbackTo or ShapeLoopbackFrom.
using Shaper = bool (*)(std::uint32_t, const std::string&, std::string*);

// A rate in tc's words.
std::string TcRate(double bitsPerSecond) { return std::to_string(std::llround(bitsPerSecond)) + "bit"; }

// A host's audio thread runs at a real-time priority where the system allows it (root,
// or a real-time limit), as hosts run theirs and as the simulated unit runs its own: the
// machine's other work then does not hold its blocks back. Its own priority is back once
// this goes.
class AudioThreadPriority {
 public:
  AudioThreadPriority() {
    kept_ = pthread_getschedparam(pthread_self(), &policy_, &param_) == 0;
    sched_param realTime{};
    realTime.sched_priority = kAudioThreadPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
  }
  ~AudioThreadPriority() {
    if (kept_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  AudioThreadPriority(const AudioThreadPriority&) = delete;
  AudioThreadPriority& operator=(const AudioThreadPriority&) = delete;

 private:
  // The simulated unit's: neither holds the other back.
  static constexpr int kAudioThreadPriority = 10;
  bool kept_ = false;
  int policy_ = SCHED_OTHER;
  sched_param param_{};
};

// Which instances played silence, block by block: [block][instance], and the unit block
// each host block played.
struct Silences {
  std::vector<std::vector<bool>> blocks;
  std::vector<std::uint32_t> played;
};

// What a run of blocks sounded like. Replies the unit could not send (its own send
// buffer full, as after a host caught up on a slow way) silence the instances they were
// for alone: those blocks are not counted as split.
struct Tally {
  explicit Tally(const Silences& silences, const std::vector<std::uint32_t>& unsent = {})
      : blocks(static_cast<int>(silences.blocks.size())) {
    const std::set<std::uint32_t> unitCouldNotSend(unsent.begin(), unsent.end());
    for (std::size_t b = 0; b < silences.blocks.size(); ++b) {
      const std::vector<bool>& block = silences.blocks[b];
      if (perInstance.empty()) perInstance.assign(block.size(), 0);
      int silent = 0;
      for (std::size_t i = 0; i < block.size(); ++i) {
        if (!block[i]) continue;
        ++perInstance[i];
        ++silent;
      }
      if (silent == 0 || silent == static_cast<int>(block.size())) continue;
      if (unitCouldNotSend.count(silences.played[b]) > 0) {
        ++splitByTheUnit;
      } else {
        ++split;
      }
    }
  }
  int Total() const {
    int total = 0;
    for (const int silent : perInstance) total += silent;
    return total;
  }
  // The largest share of the blocks an instance played silent.
  double MostShare() const {
    const int most = perInstance.empty() ? 0 : *std::max_element(perInstance.begin(), perInstance.end());
    return blocks > 0 ? static_cast<double>(most) / blocks : 0.0;
  }
  std::string Text() const {
    std::string text = "silent blocks per instance:";
    for (const int silent : perInstance) text += " " + std::to_string(silent);
    return text + " of " + std::to_string(blocks) + " (at most " + std::to_string(std::lround(MostShare() * 100)) +
           " %), " + std::to_string(split) + " blocks silent on some instances and not on others (and " +
           std::to_string(splitByTheUnit) + " where the unit could not send every reply)";
  }

  int blocks = 0;
  std::vector<int> perInstance;
  // Blocks some instances played and others did not, and of those, the blocks where the
  // unit could not send some of the replies.
  int split = 0;
  int splitByTheUnit = 0;
};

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
    for (auto& instance : unitInstances_) client_.RemoveInstance(instance.get());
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

  // In place of the one instance: `count` instances on the unit, on channels 0 and up,
  // registered until the case ends.
  const Instances& InstancesOnTheUnit(int count, int frames) {
    client_.RemoveInstance(instance_.get());
    instance_.reset();
    for (int channel = 0; channel < count; ++channel) {
      unitInstances_.push_back(std::make_unique<FakeInstance>(unit_->AddressValue(), channel, frames));
      client_.AddInstance(unitInstances_.back().get());
    }
    return unitInstances_;
  }

  // One host block of every instance, each with `samples` (two channels of `frames`).
  void StreamBlock(const Instances& instances, const VstTimeInfo& time, const std::vector<float>& samples, int frames) {
    for (const auto& instance : instances) {
      instance->bufferCount = client_.NextBlock(instance.get(), time.nanoSeconds);
      client_.SendAudio(unit_->AddressValue(), static_cast<std::uint32_t>(instance->audioChannel.load()), &time,
                        samples.data(), samples.data() + frames, frames);
      client_.ReceiveAudio();
      client_.RequestAudio(&time);
    }
  }

  // Slows the unit's way there or back to `bitsPerSecond`.
  void ShapeTheUnitsLink(Shaper shape, double bitsPerSecond) {
    std::string why;
    ASSERT_TRUE(shape(unit_->AddressValue(), TcRate(bitsPerSecond), &why)) << why;
    shaped_ = true;
  }

  // Whether the instance, at its block, plays the reply to the block the latency before.
  static bool Played(FakeInstance& instance, std::uint32_t block, std::uint32_t latency) {
    const std::uint32_t asked = block - latency;
    const int slot = static_cast<int>(asked % FakeInstance::kSlots);
    return instance.Slot(slot)->header.sequence == asked && instance.SlotSamples(slot, 0)[0] != 0.0f;
  }

  // A host's audio thread paced in real time by the steady clock: `count` more host
  // blocks of every instance at `frames`, one a period, going on from where the last
  // run ended (a host that fell behind catches up at once, as hosts do). `sending` is
  // told each instance's block and channel just before its audio goes out.
  using SendHook = std::function<void(std::uint32_t, std::uint16_t)>;
  Silences PlayInRealTime(const Instances& instances, int frames, int count, const SendHook& sending = nullptr) {
    const std::chrono::duration<double> period(frames / kRealTimeRate);
    const std::uint32_t latency = client_.BufferLatency();
    const std::vector<float> samples(2 * static_cast<std::size_t>(frames), 0.25f);
    if (realTimeBlocks_ == 0) realTimeStart_ = std::chrono::steady_clock::now();
    const AudioThreadPriority priority;
    Silences silences;
    for (int i = 0; i < count; ++i) {
      const int block = ++realTimeBlocks_;
      std::this_thread::sleep_until(realTimeStart_ +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(block * period));
      VstTimeInfo time{};
      time.sampleRate = kRealTimeRate;
      time.samplePos = static_cast<double>(block) * frames;
      time.nanoSeconds = time.samplePos * 1e9 / kRealTimeRate;
      std::vector<bool>& silent = silences.blocks.emplace_back(instances.size());
      for (std::size_t k = 0; k < instances.size(); ++k) {
        FakeInstance& instance = *instances[k];
        instance.bufferCount = client_.NextBlock(&instance, time.nanoSeconds);
        const auto channel = static_cast<std::uint16_t>(instance.audioChannel.load());
        if (sending) sending(instance.bufferCount, channel);
        client_.SendAudio(unit_->AddressValue(), channel, &time, samples.data(), samples.data() + frames, frames);
        client_.ReceiveAudio();
        client_.RequestAudio(&time);
        silent[k] = !Played(instance, instance.bufferCount, latency);
      }
      silences.played.push_back(instances.empty() ? 0 : instances.front()->bufferCount - latency);
    }
    return silences;
  }

  // Slows one way of the unit's link to `bitsPerSecond`, plays `warmUp` blocks in real
  // time, then `judged` more, whose silences it returns.
  Tally PlayThroughASlowedWay(const Instances& instances, int frames, Shaper shape, double bitsPerSecond, int warmUp,
                              int judged) {
    ShapeTheUnitsLink(shape, bitsPerSecond);
    PlayInRealTime(instances, frames, warmUp);
    const Silences silences = PlayInRealTime(instances, frames, judged);
    return Tally(silences, unit_->Streaming().Recording().Unsent());
  }

  // What a case saw goes with its result; `judge` holds it to its bounds, except under
  // ThreadSanitizer, and on fewer cores than the host, the unit and the kernel's work on
  // the shaped link each need one of (ctest keeps four for it, where it has them), where it
  // is only printed.
  static void Judge(const std::string& seen, const std::function<void()>& judge) {
    RecordProperty("silence", seen);
    if (kSlowLinkLossJudged && testsupport::UsableCores() >= kSlowLinkCores) {
      judge();
    } else {
      std::cout << "[ slow link ] not judged (" << testsupport::UsableCores() << " cores): " << seen << std::endl;
    }
  }

  // What the plug-in shed and what the unit dropped, for a case's message.
  std::string ShedAndUnsent() const {
    return std::to_string(client_.ShedBlocks()) + " blocks shed, " +
           std::to_string(unit_->Streaming().Recording().Counters().sendFailures) + " replies the unit could not send";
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
  Instances unitInstances_;
  std::vector<float> samples_ = std::vector<float>(2 * kSlowLinkFrames, 0.25f);
  double time_ = 0;
  bool shaped_ = false;
  // PlayInRealTime's blocks so far, and when its first began.
  int realTimeBlocks_ = 0;
  std::chrono::steady_clock::time_point realTimeStart_{};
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
  const auto& instances = InstancesOnTheUnit(kInstances, kLargeFrames);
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
  Unshape();
}

// 16 instances at 4096 frames on one unit over a link that carries twice the stream,
// with both socket limits at a stock Debian's (net.core.rmem_max and wmem_max 212992):
// a block's datagrams (16 of 32884 bytes) take some 40 ms to leave, so all of them wait
// in the send queues at once, as on a gigabit link behind a host that sends a block's
// instances in a burst. They fit the queues the system grants, spread over the unit's
// sockets: none is refused, and no instance is told of a shortfall.
TEST_F(SlowLink, SixteenInstancesAt4096FramesFitTheSendQueuesOfAStockKernel) {
  constexpr int kInstances = 16;
  constexpr int kLargeFrames = 4096;
  constexpr std::uint64_t kBlocks = 8;
  const StockSocketLimits limits;
  const auto& instances = InstancesOnTheUnit(kInstances, kLargeFrames);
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
  constexpr char kLinkRate[] = "13mbit";
  // Judged after the first second, once the queue has filled and the drain is known. The
  // link's share is some 3 %; a quiet machine loses about 5 % in all. A host that falls
  // behind and catches up sends a burst that is dropped in part, so a busy machine loses
  // more. A queue that held more than leaves in time lost every block.
  constexpr int kWarmUpBlocks = 188;
  constexpr int kJudgedBlocks = 375;
  constexpr double kMostLost = 0.25;
  const auto& instances = InstancesOnTheUnit(kInstances, kFrames);
  const std::uint32_t latency = client_.BufferLatency();
  std::string why;
  ASSERT_TRUE(simunit::ShapeLoopbackTo(unit_->AddressValue(), kLinkRate, &why)) << why;
  shaped_ = true;

  const std::chrono::duration<double> period(kFrames / kRealTimeRate);
  // Reached in time: with at least a period left to answer it before it is played.
  const auto mostWait = std::chrono::duration_cast<std::chrono::system_clock::duration>(period * (latency - 1));
  // When each judged instance-block's audio was sent, by block and channel.
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::chrono::system_clock::time_point> sent;
  PlayInRealTime(instances, kFrames, kWarmUpBlocks);
  const int silent =
      Tally(PlayInRealTime(instances, kFrames, kJudgedBlocks, [&](std::uint32_t block, std::uint16_t channel) {
        sent[{block, channel}] = std::chrono::system_clock::now();
      })).Total();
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
      std::to_string(silent) + " silent; " + std::to_string(client_.DroppedSends()) + " datagrams dropped, " +
      std::to_string(client_.ShedBlocks()) + " blocks shed";
  if (kSlowLinkLossJudged) {
    EXPECT_LE(lost, kMostLost) << seen;
  } else {
    std::cout << "[ slow link ] " << seen << std::endl;
  }
  EXPECT_EQ(unstamped, 0u) << "datagrams the kernel stamped no arrival on";
  // What could not leave in time was shed or dropped, and shows as a dropout.
  EXPECT_GT(client_.ShedBlocks() + client_.DroppedSends(), 0u);
  EXPECT_TRUE(client_.AudioDropouts());
  Unshape();
}

// The unit's way back a tenth slower than its replies need (4 instances at 256 frames,
// the host paced in real time), as behind a Wi-Fi hop or a unit's own slower uplink:
// the queue builds beyond this host, where the plug-in's send queue never sees it.
// Only the share the way back cannot carry may go silent, whole blocks on every
// instance alike, and once the way back is fast again almost every block plays. A way
// back that carried every reply played each later than the last, until none was in
// time and every block was silent.
//
// Judged by what the instances play.
// The way to a unit in the test's network carries packets of Ethernet's 1500 bytes whole,
// as the system knows for the unit's stream socket; a unit with no socket has no way known.
TEST_F(SlowLink, TheWaysMtuIsKnownForAUnitWithASocket) {
  ASSERT_TRUE(StreamUntilFiled());
  EXPECT_EQ(client_.UnitPathMtu(unit_->AddressValue()), 1500);
  EXPECT_EQ(client_.UnitPathMtu(unit_->AddressValue() + 1), 0);
}

// Replies late by up to 8 ms at random, well within the latency, and one in fifty lost on
// the way: no queue stands on the way, so next to nothing is shed once the first seconds
// have shown the way (a cut for loss costs a few blocks until it is seen not to lessen it),
// and what is silent is about what was lost.
TEST_F(SlowLink, JitterWithinTheLatencyAndLossShedNothing) {
  constexpr int kInstances = 4;
  constexpr int kFrames = 256;
  constexpr int kWarmUpBlocks = 376;
  constexpr int kJudgedBlocks = 560;
  // Four times the loss, for blocks a busy machine's host caught up too late.
  constexpr double kMostSilent = 0.08;
  constexpr double kMostShed = 0.02;
  const auto& instances = InstancesOnTheUnit(kInstances, kFrames);
  const std::chrono::duration<double> period(kFrames / kRealTimeRate);
  const auto leeway = std::chrono::duration_cast<std::chrono::microseconds>(period * (client_.BufferLatency() - 1));
  const auto jitter = std::min<std::chrono::microseconds>(std::chrono::milliseconds(8), leeway / 2);
  unit_->Streaming().SetAnswerJitter(jitter);
  unit_->Streaming().AddFault({.kind = simunit::FaultKind::Drop, .probability = 0.02});
  PlayInRealTime(instances, kFrames, kWarmUpBlocks);
  const std::uint64_t shedBefore = client_.ShedBlocks();
  const Tally tally(PlayInRealTime(instances, kFrames, kJudgedBlocks), unit_->Streaming().Recording().Unsent());
  const std::uint64_t shed = client_.ShedBlocks() - shedBefore;
  const std::string seen = tally.Text() + "; " + std::to_string(shed) + " blocks shed while judged, " +
                           ShedAndUnsent() + " in all; replies up to " + std::to_string(jitter.count()) + " us late";
  Judge(seen, [&] {
    EXPECT_LE(shed, kMostShed * kJudgedBlocks) << seen;
    for (int silent : tally.perInstance) EXPECT_LE(silent, kMostSilent * kJudgedBlocks) << seen;
  });
}

TEST_F(SlowLink, AWayBackSlowerThanTheRepliesSilencesOnlyTheShareItCannotCarry) {
  constexpr int kInstances = 4;
  constexpr int kFrames = 256;
  constexpr double kLinkShare = 0.9;
  // Two seconds for the queue to build and the plug-in to find it, three judged; then
  // four for the plug-in to find that the way carries more again (it tries more only
  // slowly while it knows the way slow, and forgets that after three seconds), and two
  // judged.
  constexpr int kWarmUpBlocks = 375;
  constexpr int kJudgedBlocks = 563;
  constexpr int kSettlingBlocks = 750;
  constexpr int kRecoveredBlocks = 375;
  // The shortfall is a tenth, and a quiet or busy machine loses about that; a host that
  // falls behind and catches up plays before the replies came.
  constexpr double kMostSilent = 0.2;
  // Blocks whose replies came in time for some instances and not for others: where
  // the replies come just in time, now and then.
  constexpr int kMostSplit = 10;
  constexpr double kMostSilentOnceBack = 0.05;
  const auto& instances = InstancesOnTheUnit(kInstances, kFrames);
  const Tally slowed =
      PlayThroughASlowedWay(instances, kFrames, &simunit::ShapeLoopbackFrom,
                            kLinkShare * StreamBack(kInstances, kFrames), kWarmUpBlocks, kJudgedBlocks);
  ASSERT_FALSE(HasFatalFailure());
  Unshape();
  PlayInRealTime(instances, kFrames, kSettlingBlocks);
  const Tally back(PlayInRealTime(instances, kFrames, kRecoveredBlocks));
  const std::string seen =
      "the way back slowed, " + slowed.Text() + "; back at full speed, " + back.Text() + "; " + ShedAndUnsent();
  Judge(seen, [&] {
    EXPECT_LE(slowed.MostShare(), kMostSilent) << seen;
    EXPECT_LE(slowed.split, kMostSplit) << seen;
    EXPECT_LE(back.MostShare(), kMostSilentOnceBack) << seen;
  });
}

// Which way of the unit's link is slow, and what the stream costs it.
struct SlowWay {
  const char* name;
  Shaper shape;
  double (*stream)(int instances, int frames);
};

void PrintTo(const SlowWay& way, std::ostream* out) { *out << way.name; }

class SlowLinkEitherWay : public SlowLink, public testing::WithParamInterface<SlowWay> {};

// 16 instances on one unit with a stock Debian's socket limits, at 256 frames, where
// the unit's replies come back to several sockets (and each instance's audio leaves
// through the one its replies come back to), on a link a tenth slower than the stream
// either way, the host paced in real time: every instance loses the same blocks,
// whichever socket it goes through, and only about the share the link cannot carry.
//
// Judged by what the instances play.
TEST_P(SlowLinkEitherWay, InstancesOnSeveralSocketsLoseTheSameBlocks) {
  constexpr int kInstances = 16;
  constexpr int kFrames = 256;
  constexpr double kLinkShare = 0.9;
  constexpr int kWarmUpBlocks = 375;
  constexpr int kJudgedBlocks = 563;
  constexpr double kMostSilent = 0.2;
  constexpr int kMostSplit = 10;
  const StockSocketLimits limits;
  const auto& instances = InstancesOnTheUnit(kInstances, kFrames);
  const Tally slowed =
      PlayThroughASlowedWay(instances, kFrames, GetParam().shape, kLinkShare * GetParam().stream(kInstances, kFrames),
                            kWarmUpBlocks, kJudgedBlocks);
  ASSERT_FALSE(HasFatalFailure());
  // The unit answers a request at its source: one port per socket the replies came back to.
  std::set<std::uint16_t> sockets;
  for (const simunit::ReceivedDatagram& request :
       unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest)) {
    sockets.insert(request.sourcePort);
  }
  EXPECT_GE(sockets.size(), 2u) << "the unit's replies all came back to one socket";
  const std::string seen = std::string(GetParam().name) + ": " + slowed.Text() + ", through " +
                           std::to_string(sockets.size()) + " sockets, " + ShedAndUnsent();
  Judge(seen, [&] {
    EXPECT_LE(slowed.split, kMostSplit) << seen;
    EXPECT_LE(slowed.MostShare(), kMostSilent) << seen;
  });
}

INSTANTIATE_TEST_SUITE_P(Ways, SlowLinkEitherWay,
                         testing::Values(SlowWay{"ThereSlow", &simunit::ShapeLoopbackTo, &StreamThere},
                                         SlowWay{"BackSlow", &simunit::ShapeLoopbackFrom, &StreamBack}),
                         [](const testing::TestParamInfo<SlowWay>& row) { return std::string(row.param.name); });

struct LatencyWay {
  unsigned latency;
  SlowWay way;
};

void PrintTo(const LatencyWay& row, std::ostream* out) { *out << "latency " << row.latency << ", " << row.way.name; }

class SlowLinkAtLatency : public SlowLink, public testing::WithParamInterface<LatencyWay> {};

// A way of the unit's link 3 % slower than the stream (4 instances at 256 frames, the
// host paced in real time), at a short latency: the plug-in loses about the share the
// link cannot carry, at 2 blocks as at 4, the way there slow (its queue this host's) or
// the way back (a queue beyond it). A send queue bounded by half the latency's worth of
// drain holds a single block at 2, and turned a block away whenever the one before had
// not quite left: some 15 % of the blocks were silent, against 4 % at 4 blocks. On a slow
// way back a block's four replies come one after another, its last a block's time on the
// way after its first: judged by the first alone, 23-33 % were silent at 2 blocks.
//
// Judged by what the instances play: on this link a block's audio takes more than a
// period to reach the unit, so at 2 blocks none arrives with a period to spare, and
// every one may still play.
TEST_P(SlowLinkAtLatency, ALinkALittleSlowerThanTheStreamLosesAboutItsShortfall) {
  constexpr int kInstances = 4;
  constexpr int kFrames = 256;
  constexpr double kLinkShare = 0.97;
  // A second for the queue to fill and its drain to be known, three judged.
  constexpr int kWarmUpBlocks = 188;
  constexpr int kJudgedBlocks = 563;
  // The link's share is 3 %; a quiet or busy machine loses about that at either latency.
  // On the way back the last instance's reply comes a block's time on the way after the
  // first's, and now and then too late: up to 8 % of its blocks seen at latency 4.
  const LatencyWay& row = GetParam();
  const double kMostSilent = row.way.shape == &simunit::ShapeLoopbackFrom ? 0.1 : 0.07;
  client_.SetBufferLatency(row.latency);
  const auto& instances = InstancesOnTheUnit(kInstances, kFrames);
  const Tally slowed =
      PlayThroughASlowedWay(instances, kFrames, row.way.shape, kLinkShare * row.way.stream(kInstances, kFrames),
                            kWarmUpBlocks, kJudgedBlocks);
  ASSERT_FALSE(HasFatalFailure());
  const std::string seen = "latency " + std::to_string(row.latency) + ", " + row.way.name + ": " + slowed.Text() +
                           "; " + std::to_string(client_.DroppedSends()) + " datagrams dropped, " +
                           std::to_string(client_.ShedBlocks()) + " blocks shed";
  Judge(seen, [&] { EXPECT_LE(slowed.MostShare(), kMostSilent) << seen; });
}

INSTANTIATE_TEST_SUITE_P(Latencies, SlowLinkAtLatency,
                         testing::Values(LatencyWay{2, {"ThereSlow", &simunit::ShapeLoopbackTo, &StreamThere}},
                                         LatencyWay{4, {"ThereSlow", &simunit::ShapeLoopbackTo, &StreamThere}},
                                         LatencyWay{2, {"BackSlow", &simunit::ShapeLoopbackFrom, &StreamBack}},
                                         LatencyWay{4, {"BackSlow", &simunit::ShapeLoopbackFrom, &StreamBack}}),
                         [](const testing::TestParamInfo<LatencyWay>& row) {
                           return "Latency" + std::to_string(row.param.latency) + row.param.way.name;
                         });

}  // namespace
