// The render path: the library's render test plug-in connected through the host's routines
// and rendered on the host's audio thread block after block, while the main thread changes
// the bypass, the block size and the connection layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "OfflineRun.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "render_effect_plugin.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;
using rtashost::RenderHost;
using rtashost::StructureService;

namespace {

// What a block's first output held after the render.
// kMixed: the gain of the main inputs with the side chain added to each.
enum class Output : std::int32_t { kNone, kGain, kMixed, kInput, kUntouched, kWrong };

// A deterministic input sample: small multiples of a quarter, so that every gain is exact.
float Sample(std::int64_t block, std::int32_t slot, std::int32_t i) {
  return static_cast<float>(((block * 131 + slot * 17 + i) % 1024) - 512) * 0.25f;
}

constexpr float kUntouchedSample = 12345.0f;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.Reset();
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_render_plugin.so")) << win::LastModuleErrorText();
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
    ASSERT_EQ(copy.Call(14, {reinterpret_cast<std::intptr_t>(StructureService::Callback())}), 0);
  }
  void TearDown() override {
    host.reset();
    engine.CloseCopy(0);
    EXPECT_EQ(service.Misuse(), 0);
  }

  // An instance of the type, its worker handed to a render host, every port connected
  // through the host's routines.
  void Create(std::uint32_t type) {
    m_type = type;
    // The host learns the instance's worker from what its adaptor describes during 19.
    service.BeginCapture();
    ASSERT_EQ(copy.NewProcess(type, &index), 0);
    const rtashost::WorkerCapture worker = service.Capture();
    ASSERT_NE(worker.routine, nullptr);
    ASSERT_NE(worker.renderRecord, nullptr);
    host = std::make_unique<RenderHost>(worker);
    for (std::int32_t s = 0; s < host->InputSlots(); ++s) ASSERT_EQ(Connect(30, s + 1, host->InputConnection(s)), 0);
    for (std::int32_t s = 0; s < host->OutputSlots(); ++s) ASSERT_EQ(Connect(31, s + 1, host->OutputConnection(s)), 0);
  }
  std::intptr_t Connect(std::uint32_t selector, std::int32_t port, std::intptr_t connection) {
    return copy.Call(selector, {static_cast<std::intptr_t>(m_type), index, port, connection});
  }
  std::intptr_t Disconnect(std::uint32_t selector, std::int32_t port) {
    return copy.Call(selector, {static_cast<std::intptr_t>(m_type), index, port});
  }
  std::int32_t MainInputs() const { return m_type == kRenderStereoType ? 2 : 1; }
  // Fills the main inputs (and a side chain with `side`), marks the outputs, and after the
  // block classifies the outputs: the plain gain of the main inputs, the gain of the main
  // inputs plus the side chain, the inputs themselves, untouched, or anything else (counted as
  // wrong).
  void CheckEveryBlock(float side = 0.0f) {
    host->SetHooks(
        [this, side](std::int64_t block) {
          if (block == 0) engine.MarkRenderThread(true);
          clockAtStart = host->SampleClock();
          // The process renders the host's count or 32: one more is marked, to see where it
          // stopped.
          const std::int32_t samples = std::max(host->BlockSamples(), kFixedRenderQuantum) + 1;
          for (std::int32_t s = 0; s < MainInputs(); ++s)
            for (std::int32_t i = 0; i < samples; ++i) host->InputBuffer(s)[i] = Sample(block, s, i);
          for (std::int32_t s = MainInputs(); s < host->InputSlots(); ++s)
            for (std::int32_t i = 0; i < samples; ++i) host->InputBuffer(s)[i] = side;
          for (std::int32_t s = 0; s < host->OutputSlots(); ++s)
            for (std::int32_t i = 0; i < samples; ++i) host->OutputBuffer(s)[i] = kUntouchedSample;
        },
        [this, side](std::int64_t block) {
          std::int32_t samples = 0;
          while (samples < RenderHost::kMaxBlock && host->OutputBuffer(0)[samples] != kUntouchedSample) ++samples;
          Output kind = Output::kUntouched;
          for (Output candidate : {Output::kGain, Output::kMixed, Output::kInput}) {
            if (samples == 0) break;
            bool all = true;
            for (std::int32_t s = 0; s < host->OutputSlots() && all; ++s)
              for (std::int32_t i = 0; i < samples && all; ++i) {
                const float in = Sample(block, s, i);
                const float expected = candidate == Output::kGain    ? in * kRenderDefaultGain
                                       : candidate == Output::kMixed ? (in + side) * kRenderDefaultGain
                                                                     : in;
                all = host->OutputBuffer(s)[i] == expected;
              }
            if (all) {
              kind = candidate;
              break;
            }
            kind = Output::kWrong;
          }
          if (kind == Output::kWrong) wrongBlocks.fetch_add(1, std::memory_order_relaxed);
          lastSamples.store(samples, std::memory_order_relaxed);
          lastClockStep.store(host->SampleClock() - clockAtStart, std::memory_order_relaxed);
          lastOutput.store(kind, std::memory_order_relaxed);
        });
  }
  // Publishes what the main thread changed, waits for a block that saw it, and answers how
  // that block's output looked.
  Output NextBlock() {
    EXPECT_TRUE(host->WaitForBlockWith(host->Publish()));
    return lastOutput.load(std::memory_order_relaxed);
  }

  StructureService& service = StructureService::Instance();
  Engine engine;
  PluginCopy copy;
  std::int32_t index = 0;
  std::unique_ptr<RenderHost> host;
  std::atomic<std::int64_t> wrongBlocks{0};
  std::atomic<std::int32_t> lastSamples{0};
  // How far the engine's sample clock moved over the last block.
  std::atomic<std::uint32_t> lastClockStep{0};
  std::uint32_t clockAtStart = 0;  // audio thread only
  std::atomic<Output> lastOutput{Output::kNone};

 private:
  std::uint32_t m_type = 0;
};

}  // namespace

TEST_F(RenderTest, ConnectionsAreCheckedByTheProcess) {
  Create(kRenderStereoType);
  const std::intptr_t extra = host->InputConnection(0);
  EXPECT_EQ(Connect(30, 1, extra), -7100);
  EXPECT_EQ(Connect(31, 2, extra), -7101);
  EXPECT_EQ(Connect(30, 49, extra), -7106);
  EXPECT_EQ(Connect(31, 0, extra), -7106);
  EXPECT_EQ(Disconnect(32, 1), 0);
  EXPECT_EQ(Disconnect(32, 1), -7107);
  EXPECT_EQ(Disconnect(33, 49), -7106);
  std::uint8_t flag = 9;
  const std::intptr_t type = kRenderStereoType;
  EXPECT_EQ(copy.Call(27, {type, index, 1, reinterpret_cast<std::intptr_t>(&flag)}), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(copy.Call(29, {type, index, 2, reinterpret_cast<std::intptr_t>(&flag)}), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(copy.Call(28, {type, index, 3, reinterpret_cast<std::intptr_t>(&flag)}), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(copy.Call(27, {type, index, 0, reinterpret_cast<std::intptr_t>(&flag)}), -7106);
  // Port records.
  SPortRecord port{};
  EXPECT_EQ(copy.Call(94, {type, index, 0, 0, reinterpret_cast<std::intptr_t>(&port)}), 0);
  EXPECT_EQ(port.sampleRate, 44100.0f);
  port.b = 7;
  EXPECT_EQ(copy.Call(95, {type, index, 0, 0, reinterpret_cast<std::intptr_t>(&port)}), -7104);
}

TEST_F(RenderTest, DeletingTheInstanceWithdrawsItsAdaptorFromTheHost) {
  const std::int32_t before = service.RegisteredCount();
  Create(kRenderStereoType);
  // The plug-in, its three input and two output ports, its worker and its render record.
  EXPECT_EQ(service.RegisteredCount(), before + 8);
  host.reset();
  ASSERT_EQ(copy.DeleteProcess(kRenderStereoType, index), 0);
  EXPECT_EQ(service.RegisteredCount(), before);
}

TEST_F(RenderTest, GainIsExactForAHundredThousandBlocks) {
  Create(kRenderMonoType);
  CheckEveryBlock();
  host->Start(100000);
  ASSERT_TRUE(host->WaitUntilDone());
  EXPECT_EQ(host->BlocksRendered(), 100000);
  EXPECT_EQ(wrongBlocks.load(), 0);
  EXPECT_EQ(lastOutput.load(), Output::kGain);
  EXPECT_EQ(lastSamples.load(), 32);
  EXPECT_EQ(engine.LockCallsOnRenderThread(), 0);
}

TEST_F(RenderTest, BlockSizeFollowsTheHostOnlyWhenTheEngineOffersIt) {
  struct Case {
    bool engineOffers;
    std::uint32_t type;
    std::int32_t expected;
  };
  const Case cases[] = {{false, kRenderStereoType, 32}, {true, kRenderStereoType, 256}, {true, kRenderMonoType, 32}};
  for (const Case& c : cases) {
    if (c.engineOffers) {
      engine.SetGestalt(FourCC("vqta"), 0, 1);
    } else {
      engine.RemoveGestalt(FourCC("vqta"));
    }
    Create(c.type);
    CheckEveryBlock();
    host->SetBlockSize(256);
    host->Start();
    EXPECT_EQ(NextBlock(), Output::kGain);
    EXPECT_EQ(lastSamples.load(), c.expected) << c.engineOffers;
    EXPECT_EQ(lastClockStep.load(), static_cast<std::uint32_t>(c.expected)) << c.engineOffers;
    if (c.expected != 32) {
      // A new block size from the main thread reaches the next blocks.
      host->SetBlockSize(64);
      EXPECT_EQ(NextBlock(), Output::kGain);
      EXPECT_EQ(lastSamples.load(), 64);
      EXPECT_EQ(lastClockStep.load(), 64u);
    }
    host->Stop();
    EXPECT_EQ(wrongBlocks.load(), 0);
    host.reset();
  }
}

TEST_F(RenderTest, BypassSetOnTheMainThreadIsSeenByTheRender) {
  Create(kRenderStereoType);
  CheckEveryBlock();
  host->Start();
  EXPECT_EQ(NextBlock(), Output::kGain);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(copy.SetBypassed(kRenderStereoType, index, true), 0);
    EXPECT_EQ(NextBlock(), Output::kInput) << round;
    ASSERT_EQ(copy.SetBypassed(kRenderStereoType, index, false), 0);
    EXPECT_EQ(NextBlock(), Output::kGain) << round;
  }
  host->Stop();
  EXPECT_EQ(wrongBlocks.load(), 0);
}

TEST_F(RenderTest, AThrowingRenderIsSwallowed) {
  Create(kRenderMonoType);
  CheckEveryBlock();
  auto setThrow = copy.Export<RenderPluginThrowProc>("RenderPluginThrow");
  host->Start();
  EXPECT_EQ(NextBlock(), Output::kGain);
  ASSERT_EQ(setThrow(kRenderMonoType, index, 1), 0);
  // The render goes on; the block keeps what its buffers held.
  EXPECT_EQ(NextBlock(), Output::kUntouched);
  EXPECT_EQ(NextBlock(), Output::kUntouched);
  ASSERT_EQ(setThrow(kRenderMonoType, index, 0), 0);
  EXPECT_EQ(NextBlock(), Output::kGain);
  host->Stop();
}

TEST_F(RenderTest, AnUnconnectedSideChainRendersSilence) {
  Create(kRenderStereoType);
  ASSERT_EQ(host->InputSlots(), 3);
  CheckEveryBlock(1.5f);
  host->Start();
  // The side chain is connected and carries 1.5: it is mixed into every main input.
  EXPECT_EQ(NextBlock(), Output::kMixed);
  // The host drops the side chain's connection: the process reads silence there.
  host->SetLayout({true, true, false}, {true, true});
  EXPECT_EQ(NextBlock(), Output::kGain);
  host->Stop();
  // Blocks rendered before the change reached the render mixed the side chain in; none
  // heard anything else.
  EXPECT_EQ(lastOutput.load(), Output::kGain);
  EXPECT_EQ(wrongBlocks.load(), 0);
}

TEST_F(RenderTest, LayoutChangesReachTheRenderWhole) {
  Create(kRenderStereoType);
  CheckEveryBlock();
  host->Start();
  for (int round = 0; round < 20; ++round) {
    // Without its first output the block writes into the process's own scratch buffer.
    host->SetLayout({true, true, true}, {false, true});
    EXPECT_EQ(NextBlock(), Output::kUntouched) << round;
    host->SetLayout({true, true, true}, {true, true});
    EXPECT_EQ(NextBlock(), Output::kGain) << round;
  }
  host->Stop();
  EXPECT_EQ(wrongBlocks.load(), 0);
}

TEST_F(RenderTest, AnOfflinePassProcessesTheSelectedRange) {
  ASSERT_EQ(copy.SelectType(1), 0);
  std::vector<float> input(10000);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = Sample(0, 0, static_cast<std::int32_t>(i));
  struct Case {
    bool bypassed;
    float gain;
  };
  for (const Case& c : {Case{false, kRenderDefaultGain}, Case{true, 1.0f}}) {
    std::int32_t fresh = 0;
    ASSERT_EQ(copy.NewProcess(kRenderSuiteType, &fresh), 0);
    ASSERT_EQ(copy.SetBypassed(kRenderSuiteType, fresh, c.bypassed), 0);
    std::vector<float> output(input.size(), 0.0f);
    rtashost::OfflineRun run(copy, kRenderSuiteType, fresh);
    const rtashost::OfflineResult result = run.Process(input, output, 1000, 7500);
    EXPECT_EQ(result.connect, 0);
    EXPECT_EQ(result.copyRange, 0);
    EXPECT_EQ(result.stepError, 0);
    EXPECT_EQ(result.steps, 8);
    EXPECT_EQ(result.progress, 7500);
    EXPECT_EQ(result.auxiliary, 0);
    EXPECT_EQ(run.OutputRecord().settingA, 1000);
    EXPECT_EQ(run.OutputRecord().settingB, 7500);
    std::int32_t wrong = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
      const bool inRange = i >= 1000 && i < 8500;
      wrong += output[i] != (inRange ? input[i] * c.gain : 0.0f);
    }
    EXPECT_EQ(wrong, 0) << c.bypassed;
  }
}
