// The render path on the host's audio threads while the main thread changes what the hosted
// plug-ins run with: bypass, block sizes (from the host and relayed by the shared services),
// sample rates. The strict test plug-in counts every breach of the protocol it sees (a block
// while suspended or before its first resume, a block longer than its block size, a block
// size below 1, a suspend while suspended, a resume while resumed); none may happen. Also
// run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "CTemplateNoUIProcessRTAS.h"
#include "CZanShared.h"
#include "ControlValues.h"
#include "support/RenderInstance.h"
#include "support/WrapperTestSupport.h"
#include "testing/ZanSharedServiceOverride.h"

namespace {

// Only a safety net: every wait ends on the block it waits for.
constexpr auto kSafetyTimeout = std::chrono::seconds(120);

// The host's audio thread for one instance: block after block at the host's current size.
class AudioThread {
 public:
  AudioThread(Instance& instance, int hostSize)
      : instance_(instance), hostSize_(hostSize), thread_([this] { Run(); }) {}
  ~AudioThread() { Stop(); }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  void SetHostSize(int size) { hostSize_.store(size); }
  // Waits until a block that started after this call has ended.
  bool WaitForNextBlock() const {
    const std::int64_t target = blocks_.load() + 2;
    const auto deadline = std::chrono::steady_clock::now() + kSafetyTimeout;
    while (blocks_.load() < target) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    while (!stop_.load()) {
      const int size = hostSize_.load();
      instance_.Render(size, size);
      blocks_.fetch_add(1);
    }
  }

  Instance& instance_;
  std::atomic<int> hostSize_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> blocks_{0};
  std::thread thread_;
};

void ExpectNoBreach(const TestPluginTrace& trace) {
  EXPECT_EQ(trace.processWhileSuspended.load(), 0) << "processed while suspended";
  EXPECT_EQ(trace.oversizeBlocks.load(), 0) << "a block longer than the block size";
  EXPECT_EQ(trace.blockSizeBelowOne.load(), 0);
  EXPECT_EQ(trace.suspendWithoutResume.load(), 0);
  EXPECT_EQ(trace.resumeWhileResumed.load(), 0);
}

class RenderStressTest : public ::testing::Test {
 protected:
  void SetUp() override { OverrideZanSharedService(&shared_); }
  void TearDown() override { EndZanSharedServiceOverride(); }

  void SetBypass(Instance& instance, bool on) {
    instance.Process().SetControlValue(CTemplateNoUIProcess::kBypassControl, ControlValueFromInt(on ? 1 : 0, 0, 1));
  }

  CZanShared shared_;
};

TEST_F(RenderStressTest, BypassToggledWhileRenderingNeverReachesASuspendedPlugIn) {
  // Short blocks, and toggles that land wherever the audio thread happens to be; now and
  // then one waits for a block, so that both threads go on together all along.
  constexpr int kToggles = 60000;
  constexpr int kTogglesPerBlock = 50;
  shared_.NotifyBufferChange(0, 16);
  Instance instance("strict", 2, 2);
  TestPluginTrace* trace = TraceOf(instance.Wrapper());
  AudioThread audio(instance, 16);
  for (int toggle = 0; toggle < kToggles; ++toggle) {
    SetBypass(instance, toggle % 2 == 0);
    if (toggle % kTogglesPerBlock == 0) {
      ASSERT_TRUE(audio.WaitForNextBlock());
    }
  }
  audio.Stop();
  ExpectNoBreach(*trace);
}

TEST_F(RenderStressTest, BlockSizeAndSampleRateChangesWhileTwoCopiesRender) {
  constexpr int kRounds = 300;
  constexpr int kSizes[] = {64, 256, 128, 512};
  shared_.NotifyBufferChange(0, 256);
  Instance first("strict", 2, 2);
  Instance second("strict", 2, 2);
  TestPluginTrace* trace = TraceOf(first.Wrapper());
  AudioThread firstAudio(first, 256);
  AudioThread secondAudio(second, 256);
  std::int32_t relayed = 256;
  for (int round = 0; round < kRounds; ++round) {
    const int size = kSizes[round % 4];
    switch (round % 3) {
      case 0:
        // The host's own size changes; both copies see it.
        firstAudio.SetHostSize(size);
        secondAudio.SetHostSize(size);
        break;
      case 1:
        // Another copy's change, relayed to both.
        shared_.NotifyBufferChange(relayed, size);
        relayed = size;
        break;
      default:
        for (Instance* instance : {&first, &second}) instance->Process().SetSampleRate(round % 2 ? 48000 : 44100);
        break;
    }
    ASSERT_TRUE(firstAudio.WaitForNextBlock());
    ASSERT_TRUE(secondAudio.WaitForNextBlock());
    // The idle timer's tick of each copy.
    first.Process().ApplyBlockSize();
    second.Process().ApplyBlockSize();
  }
  firstAudio.Stop();
  secondAudio.Stop();
  ExpectNoBreach(*trace);
}

TEST_F(RenderStressTest, APlugInWithMoreInputsThanTheHostsConnectionsStaysBounded) {
  constexpr int kRounds = 500;
  shared_.NotifyBufferChange(0, 128);
  Instance instance("wide", 2, 4);
  TestPluginTrace* trace = TraceOf(instance.Wrapper());
  trace->extraInputPeak.store(0.0f);
  AudioThread audio(instance, 128);
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0)
      SetBypass(instance, round % 4 == 0);
    else
      instance.Process().SetSampleRate(round % 3 ? 48000 : 44100);
    ASSERT_TRUE(audio.WaitForNextBlock());
  }
  SetBypass(instance, false);
  audio.Stop();
  ExpectNoBreach(*trace);
  EXPECT_EQ(trace->extraInputPeak.load(), 0.0f);
  // Each output carries its own input and the next one's: the host's, or silence.
  instance.Render(128, 128);
  instance.ExpectOutputs(128, [](std::size_t c, int i) {
    return c == 0 ? Instance::Input(0, i) + Instance::Input(1, i) : c == 1 ? Instance::Input(1, i) : 0.0f;
  });
}

}  // namespace
