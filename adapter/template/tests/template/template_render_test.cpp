// The template's real-time process: blocks through the hosted plug-in on the library's render
// callback, bypass, and block-size changes applied on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <filesystem>
#include <thread>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CPluginWrapper.h"
#include "CTemplateNoUIProcessRTAS.h"
#include "CZanShared.h"
#include "ControlValues.h"
#include "ITemplateCustomUI.h"
#include "support/DirectPlugIn.h"
#include "support/RenderInstance.h"
#include "support/WrapperTestSupport.h"
#include "testing/ZanSharedServiceOverride.h"
#include "win/message.h"
#include "win/module.h"

namespace {

constexpr std::int32_t kGainControl = 2;

// The test plug-ins start at gain 1, where a block that never reached the plug-in sounds
// the same; a case that listens for the plug-in sets another gain first.
void SetHeardGain(Instance& instance) {
  ASSERT_EQ(instance.Process().SetControlValue(kGainControl, ControlValueFromDouble(0.5, 0.0, 1.0)), 0);
  ASSERT_NE(instance.Process().GetWrapper()->GetParameter(0), 1.0f);
}

// Records the control changes the host would be told of.
class ChangesUI : public ITemplateCustomUI {
 public:
  ChangesUI() : ITemplateCustomUI(nullptr) {}
  void Open() override {}
  void Close() override {}
  void Draw() override {}
  std::int32_t OnControlValueChanged(std::int32_t control, std::int32_t value) override {
    changes.emplace_back(control, value);
    return 0;
  }
  void MouseDown(std::int32_t, std::int32_t) override {}
  void GetRect(std::int32_t*, std::int32_t*) override {}
  void SetRect(std::int32_t, std::int32_t) override {}
  void Idle() override {}
  std::int32_t HitTest(std::int32_t, std::int32_t, std::int32_t*) override { return 0; }

  std::vector<std::pair<std::int32_t, std::int32_t>> changes;
};

class TemplateRender : public ::testing::Test {
 protected:
  void SetUp() override { OverrideZanSharedService(&shared_); }
  void TearDown() override { EndZanSharedServiceOverride(); }

  // The host block size every adapter instance of the process starts with.
  void StartWithBlockSize(int size) { shared_.NotifyBufferChange(0, size); }

  CZanShared shared_;
};

TEST_F(TemplateRender, BlocksGoThroughThePlugInWithItsParameters) {
  StartWithBlockSize(512);
  Instance instance("gain", 2, 2);
  EXPECT_EQ(instance.Wrapper().GetBlockSize(), 512);
  ASSERT_EQ(instance.Process().SetControlValue(kGainControl, ControlValueFromDouble(0.5, 0.0, 1.0)), 0);
  const float gain = instance.Process().GetWrapper()->GetParameter(0);
  EXPECT_NEAR(gain, 0.5f, 0.001f);
  instance.Render(512, 512);
  instance.ExpectOutputs(512, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
  EXPECT_EQ(TraceOf(instance.Wrapper())->lastFrames, 512);
}

TEST_F(TemplateRender, MasterBypassPassesTheInputAndSuspendsThePlugIn) {
  StartWithBlockSize(256);
  Instance instance("gain", 2, 2);
  instance.Process().SetControlValue(kGainControl, ControlValueFromDouble(0.25, 0.0, 1.0));
  TestPluginTrace* trace = TraceOf(instance.Wrapper());
  instance.Process().SetControlValue(CTemplateNoUIProcess::kBypassControl, ControlValueFromInt(1, 0, 1));
  EXPECT_TRUE(instance.Process().IsPlugInBypassed());
  EXPECT_EQ(trace->resumed, 0);
  const int processed = trace->processCalls;
  instance.Render(256, 256);
  instance.ExpectOutputs(256, [](std::size_t c, int i) { return Instance::Input(c, i); });
  EXPECT_EQ(trace->processCalls, processed);

  instance.Process().SetControlValue(CTemplateNoUIProcess::kBypassControl, ControlValueFromInt(0, 0, 1));
  EXPECT_FALSE(instance.Process().IsPlugInBypassed());
  EXPECT_EQ(trace->resumed, 1);
  instance.Render(256, 256);
  const float gain = instance.Process().GetWrapper()->GetParameter(0);
  instance.ExpectOutputs(256, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
}

TEST_F(TemplateRender, MonoInputReachesBothChannelsOfAStereoOutput) {
  StartWithBlockSize(128);
  Instance instance("gain", 1, 2);
  SetHeardGain(instance);
  instance.Render(128, 128);
  const float gain = instance.Process().GetWrapper()->GetParameter(0);
  instance.ExpectOutputs(128, [&](std::size_t, int i) { return Instance::Input(0, i) * gain; });
}

TEST_F(TemplateRender, AnInstrumentOnAStereoLayoutHearsNoInput) {
  StartWithBlockSize(128);
  Instance instance("instrument", 2, 2);
  ASSERT_TRUE(instance.Process().GetWrapper()->IsSynth());
  instance.Render(128, 128);
  instance.ExpectSilence(128);
}

TEST_F(TemplateRender, WithoutItsPlugInTheInstancePassesAudioThrough) {
  StartWithBlockSize(64);
  for (int inputs : {1, 2}) {
    SCOPED_TRACE(inputs);
    Instance instance("", inputs, 2);
    instance.Render(64, 64);
    instance.ExpectOutputs(64, [&](std::size_t c, int i) { return Instance::Input(inputs == 1 ? 0 : c, i); });
  }
}

TEST_F(TemplateRender, WithoutItsPlugInANewHostBlockSizeWaitsForNothing) {
  // No plug-in means no idle timer to apply the size: the very first block passes through.
  StartWithBlockSize(512);
  Instance instance("", 2, 2);
  instance.Render(64, 64);
  instance.ExpectOutputs(64, [](std::size_t c, int i) { return Instance::Input(c, i); });
}

TEST_F(TemplateRender, ANewHostBlockSizeSilencesUntilOneTickChangesEveryInstance) {
  StartWithBlockSize(512);
  Instance first("gain", 2, 2);
  Instance second("gain", 2, 2);
  SetHeardGain(first);
  SetHeardGain(second);
  first.Render(1024, 1024);
  first.ExpectSilence(1024);
  EXPECT_FALSE(first.Process().IsBlockSizeChangeDone());
  EXPECT_EQ(first.Process().GetPendingBlockSize(), 1024);
  EXPECT_EQ(first.Wrapper().GetBlockSize(), 512);

  first.Process().ApplyBlockSize();
  for (Instance* instance : {&first, &second}) {
    EXPECT_TRUE(instance->Process().IsBlockSizeChangeDone());
    EXPECT_EQ(instance->Process().GetAppliedBlockSize(), 1024);
    EXPECT_EQ(instance->Wrapper().GetBlockSize(), 1024);
    instance->Render(1024, 1024);
    const float gain = instance->Process().GetWrapper()->GetParameter(0);
    instance->ExpectOutputs(1024, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
  }
  // Instances made later start with the size the change left.
  Instance third("gain", 2, 2);
  EXPECT_EQ(third.Wrapper().GetBlockSize(), 1024);
}

// Stops the main thread inside a block-size change until told.
class StalledChange : public ZanShared::IBufferNotify {
 public:
  void BeginBufferChange() override {
    inside.set_value();
    release.get_future().wait();
  }
  void BufferSizeChanged(std::int32_t, std::int32_t) override {}
  void EndBufferChange() override {}

  std::promise<void> inside;
  std::promise<void> release;
};

// Renders a block of `size` on an audio thread of its own while the main thread stays
// stopped inside a change, then lets the change go on; true when the block returned
// before that.
bool RendersWhileTheChangeIsStopped(Instance& instance, std::int32_t size, std::promise<void>& release) {
  std::promise<void> rendered;
  std::thread audioThread([&] {
    instance.Render(size, size);
    rendered.set_value();
  });
  const bool returned =
      rendered.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;  // safety net only
  release.set_value();
  audioThread.join();
  return returned;
}

TEST_F(TemplateRender, TheAudioThreadNeverWaitsForABlockSizeChangeInProgress) {
  StartWithBlockSize(512);
  Instance instance("gain", 2, 2);
  instance.Render(1024, 1024);
  ASSERT_EQ(instance.Process().GetPendingBlockSize(), 1024);
  StalledChange stall;
  shared_.AddBufferNotify(&stall);
  std::thread mainThread([&] { instance.Process().ApplyBlockSize(); });
  stall.inside.get_future().wait();

  // Yet another size from the host while the plug-ins are changing: a silent block at once.
  const bool returned = RendersWhileTheChangeIsStopped(instance, 2048, stall.release);
  mainThread.join();
  shared_.RemoveBufferNotify(&stall);
  ASSERT_TRUE(returned) << "the audio thread waited for the main thread's block-size change";
  instance.ExpectSilence(2048);
  EXPECT_EQ(instance.Process().GetAppliedBlockSize(), 1024);
}

// Records the control changes, and stops the main thread at the first until told.
class StallingUI : public ChangesUI {
 public:
  std::int32_t OnControlValueChanged(std::int32_t control, std::int32_t value) override {
    if (!stalled_) {
      stalled_ = true;
      inside.set_value();
      release.get_future().wait();
    }
    return ChangesUI::OnControlValueChanged(control, value);
  }

  std::promise<void> inside;
  std::promise<void> release;

 private:
  bool stalled_ = false;
};

TEST_F(TemplateRender, TheAudioThreadNeverWaitsForTheLockOfAChangeInProgress) {
  // Without shared services the whole change runs under the instance's lock: the host's
  // bypass toggle at its end stops it there.
  OverrideZanSharedService(nullptr);
  Instance instance("gain", 2, 2);
  instance.Render(256, 256);
  ASSERT_EQ(instance.Process().GetPendingBlockSize(), 256);
  auto* ui = new StallingUI;
  instance.Process().SetCustomUI(ui);
  std::thread mainThread([&] { instance.Process().ApplyBlockSize(); });
  ui->inside.get_future().wait();

  const bool returned = RendersWhileTheChangeIsStopped(instance, 512, ui->release);
  mainThread.join();
  ASSERT_TRUE(returned) << "the audio thread waited for the lock of the main thread's block-size change";
  instance.ExpectSilence(512);
  EXPECT_EQ(instance.Process().GetAppliedBlockSize(), 256);
  // The block found the lock taken: the next one records the size.
  EXPECT_EQ(instance.Process().GetPendingBlockSize(), 256);
}

TEST_F(TemplateRender, TheIdleTimerAppliesAPendingSizeOnTheMainThread) {
  StartWithBlockSize(256);
  Instance instance("gain", 2, 2);
  SetHeardGain(instance);
  instance.Render(128, 128);
  instance.ExpectSilence(128);
  ASSERT_FALSE(instance.Process().IsBlockSizeChangeDone());
  ASSERT_TRUE(win::PumpUntil([&] { return instance.Process().IsBlockSizeChangeDone(); }, 10000));
  EXPECT_EQ(instance.Wrapper().GetBlockSize(), 128);
  instance.Render(128, 128);
  const float gain = instance.Process().GetWrapper()->GetParameter(0);
  instance.ExpectOutputs(128, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
}

TEST_F(TemplateRender, WithoutSharedServicesEachInstanceChangesAloneAndTogglesItsBypass) {
  OverrideZanSharedService(nullptr);
  Instance first("gain", 2, 2);
  Instance second("gain", 2, 2);
  SetHeardGain(first);
  auto* ui = new ChangesUI;
  first.Process().SetCustomUI(ui);
  // Both start at block size 0: their first block waits for the timer.
  first.Render(256, 256);
  first.ExpectSilence(256);
  first.Process().ApplyBlockSize();
  EXPECT_EQ(first.Wrapper().GetBlockSize(), 256);
  EXPECT_EQ(TraceOf(first.Wrapper())->resumed, 1);
  const std::vector<std::pair<std::int32_t, std::int32_t>> toggled = {{1, ControlValueFromInt(1, 0, 1)},
                                                                      {1, ControlValueFromInt(0, 0, 1)}};
  EXPECT_EQ(ui->changes, toggled);
  EXPECT_FALSE(first.Process().IsPlugInBypassed());
  first.Render(256, 256);
  const float gain = first.Process().GetWrapper()->GetParameter(0);
  first.ExpectOutputs(256, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
  EXPECT_EQ(second.Process().GetAppliedBlockSize(), 0);
  // A tick with nothing pending changes nothing.
  first.Process().ApplyBlockSize();
  EXPECT_EQ(ui->changes.size(), toggled.size());
}

TEST_F(TemplateRender, AnInstanceMadeWithoutSharedServicesJoinsThemAtTheNextTick) {
  OverrideZanSharedService(nullptr);
  Instance early("gain", 2, 2);
  auto* ui = new ChangesUI;
  early.Process().SetCustomUI(ui);
  // The library turns up later, and a later instance starts with the size it remembers.
  OverrideZanSharedService(&shared_);
  StartWithBlockSize(256);
  Instance later("gain", 2, 2);
  // One tick registers the early instance, which has no size yet: it takes the remembered one
  // as if made now, through the library's path (its bypass untouched).
  early.Process().ApplyBlockSize();
  EXPECT_EQ(early.Process().GetAppliedBlockSize(), 256);
  EXPECT_EQ(early.Wrapper().GetBlockSize(), 256);
  EXPECT_TRUE(ui->changes.empty());
  early.Render(256, 256);
  const float gain = early.Process().GetWrapper()->GetParameter(0);
  early.ExpectOutputs(256, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
  // From then on another instance's change reaches it.
  later.Render(512, 512);
  later.Process().ApplyBlockSize();
  EXPECT_EQ(early.Wrapper().GetBlockSize(), 512);
  EXPECT_EQ(early.Process().GetAppliedBlockSize(), 512);
  early.Render(512, 512);
  early.ExpectOutputs(512, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
  EXPECT_TRUE(ui->changes.empty());
}

TEST_F(TemplateRender, AnInstanceWithASizeOfItsOwnKeepsItWhenItJoinsTheSharedServices) {
  OverrideZanSharedService(nullptr);
  Instance early("gain", 2, 2);
  early.Render(128, 128);
  early.Process().ApplyBlockSize();
  ASSERT_EQ(early.Wrapper().GetBlockSize(), 128);
  // Its own blocks gave it the host's size; what the library remembers is older.
  OverrideZanSharedService(&shared_);
  StartWithBlockSize(1024);
  early.Process().ApplyBlockSize();
  EXPECT_EQ(early.Wrapper().GetBlockSize(), 128);
  shared_.NotifyBufferChange(1024, 64);
  EXPECT_EQ(early.Wrapper().GetBlockSize(), 64) << "not registered";
}

TEST_F(TemplateRender, TheAudioThreadRendersWhileTheMainThreadAppliesTheNewSize) {
  StartWithBlockSize(512);
  Instance instance("gain", 2, 2);
  SetHeardGain(instance);
  std::atomic<bool> sounding{false};
  std::atomic<int> silentBlocks{0};
  // The host's audio thread: blocks of the new size until the plug-in is heard again.
  std::thread audio([&] {
    while (!sounding.load()) {
      instance.Render(1024, 1024);
      if (instance.Output(0, 1) != 0.0f)
        sounding.store(true);
      else
        silentBlocks.fetch_add(1);
    }
  });
  const bool heard = win::PumpUntil([&] { return sounding.load(); }, 10000);
  sounding.store(true);
  audio.join();
  ASSERT_TRUE(heard);
  EXPECT_GE(silentBlocks.load(), 1);
  EXPECT_EQ(instance.Wrapper().GetBlockSize(), 1024);
  const float gain = instance.Process().GetWrapper()->GetParameter(0);
  instance.ExpectOutputs(1024, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
}

// Debian's dpf-plugins-vst: written by no one here.
TEST_F(TemplateRender, AnUnrelatedPlugInSoundsExactlyAsItsOwnProcessing) {
  const std::string path = "/usr/lib/vst/3BandEQ-vst.so";
  ASSERT_TRUE(std::filesystem::exists(path)) << "install dpf-plugins-vst";
  constexpr int kFrames = 256;
  StartWithBlockSize(kFrames);
  Instance instance(path, 2, 2);
  DirectPlugIn direct(path);
  ASSERT_NE(direct.Effect(), nullptr);
  ASSERT_EQ(direct.Effect()->numInputs, 2);
  // A host control moves the plug-in's first parameter; the direct one gets the same value.
  ASSERT_EQ(instance.Process().SetControlValue(kGainControl, ControlValueFromDouble(0.25, 0.0, 1.0)), 0);
  direct.Effect()->setParameter(direct.Effect(), 0, instance.Process().GetWrapper()->GetParameter(0));
  direct.Start(kFrames);

  std::vector<std::vector<float>> in(2, std::vector<float>(kFrames));
  std::vector<std::vector<float>> out(2, std::vector<float>(kFrames));
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  for (int block = 0; block < 8; ++block) {
    SCOPED_TRACE(block);
    for (std::size_t c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i) in[c][static_cast<std::size_t>(i)] = Instance::Input(c, i);
    direct.Effect()->processReplacing(direct.Effect(), inputs, outputs, kFrames);
    instance.Render(kFrames, kFrames);
    instance.ExpectOutputs(kFrames, [&](std::size_t c, int i) { return out[c][static_cast<std::size_t>(i)]; });
  }
  // The equaliser did change the sound.
  bool changed = false;
  for (int i = 0; i < kFrames && !changed; ++i)
    changed = out[0][static_cast<std::size_t>(i)] != in[0][static_cast<std::size_t>(i)];
  EXPECT_TRUE(changed);
}

TEST_F(TemplateRender, BlocksLongerThanTheChannelBuffersAreSilent) {
  // A mono layout hands the plug-in a channel buffer as its second channel.
  constexpr int kLongest = CTemplateNoUIProcess::kChannelBufferFrames;
  StartWithBlockSize(kMaxBlock);
  Instance instance("gain", 1, 1);
  SetHeardGain(instance);
  instance.Render(kLongest, kMaxBlock);
  const float gain = instance.Process().GetWrapper()->GetParameter(0);
  instance.ExpectOutputs(kLongest, [&](std::size_t, int i) { return Instance::Input(0, i) * gain; });
  instance.Render(kLongest + 1, kMaxBlock);
  instance.ExpectSilence(kLongest + 1);
}

// What the wide test plug-in (64 channels, each output also fed from the next input) gives
// on a layout: its inputs beyond the host's are silent, so only host inputs reach the outputs.
struct WideLayout {
  const char* name;
  int inputs;
  int outputs;
  Instance::Buffers buffers;
};

TEST_F(TemplateRender, APlugInWithMoreChannelsThanTheHostHearsSilenceBeyondItsInputs) {
  const WideLayout layouts[] = {{"stereo", 2, 2, Instance::Buffers::kApart},
                                {"stereo with aux outputs", 2, 4, Instance::Buffers::kApart},
                                {"mono in, stereo out", 1, 2, Instance::Buffers::kApart},
                                {"stereo in place", 2, 2, Instance::Buffers::kInPlace},
                                {"stereo with aux outputs in place", 2, 4, Instance::Buffers::kInPlace}};
  StartWithBlockSize(256);
  for (const WideLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Instance instance("wide", layout.inputs, layout.outputs, nullptr, layout.buffers);
    ASSERT_EQ(instance.Process().GetChannelCount(), 64);
    TestPluginTrace* trace = TraceOf(instance.Wrapper());
    trace->extraInputPeak.store(0.0f);
    // What plug-in channel c reads: the host's input on its first two, silence after.
    auto in = [&](std::size_t c, int i) {
      if (c >= 2) return 0.0f;
      return Instance::Input(layout.inputs == 1 ? 0 : c, i);
    };
    // Blocks after blocks: nothing the plug-in wrote last time comes back as its input.
    for (int block = 0; block < 4; ++block) {
      SCOPED_TRACE(block);
      instance.Render(256, 256);
      instance.ExpectOutputs(256, [&](std::size_t c, int i) { return in(c, i) + in(c + 1, i); });
    }
    EXPECT_EQ(trace->extraInputPeak.load(), 0.0f);
    EXPECT_EQ(trace->processWhileSuspended.load(), 0);
  }
}

// The strict test plug-in counts every breach of the protocol; none may happen.
void ExpectNoBreach(const TestPluginTrace& trace) {
  EXPECT_EQ(trace.processWhileSuspended.load(), 0);
  EXPECT_EQ(trace.oversizeBlocks.load(), 0);
  EXPECT_EQ(trace.blockSizeBelowOne.load(), 0);
  EXPECT_EQ(trace.suspendWithoutResume.load(), 0);
  EXPECT_EQ(trace.resumeWhileResumed.load(), 0);
}

TEST_F(TemplateRender, APlugInMadeBeforeTheHostsBlockSizeIsKnownHearsASaneOrder) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "with shared services, which know no size yet" : "without shared services");
    if (!shared) OverrideZanSharedService(nullptr);
    Instance instance("strict", 2, 2);
    SetHeardGain(instance);
    const float gain = instance.Process().GetWrapper()->GetParameter(0);
    TestPluginTrace* trace = TraceOf(instance.Wrapper());
    // Told a size it can prepare for, and not resumed before the host's is known.
    EXPECT_EQ(trace->blockSize, 1024);
    EXPECT_EQ(instance.Process().GetAppliedBlockSize(), 0);
    instance.Render(256, 256);
    instance.ExpectSilence(256);
    instance.Process().ApplyBlockSize();
    EXPECT_EQ(trace->blockSize, 256);
    EXPECT_EQ(trace->resumed, 1);
    instance.Render(256, 256);
    instance.ExpectOutputs(256, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
    ExpectNoBreach(*trace);
  }
}

TEST_F(TemplateRender, AMasterBypassThatIsOnStaysOnThroughABlockSizeChange) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "with shared services" : "without shared services");
    if (!shared) OverrideZanSharedService(nullptr);
    StartWithBlockSize(256);
    Instance instance("strict", 2, 2);
    instance.Render(256, 256);
    instance.Process().ApplyBlockSize();
    instance.Process().SetControlValue(kGainControl, ControlValueFromDouble(0.5, 0.0, 1.0));
    instance.Process().SetControlValue(CTemplateNoUIProcess::kBypassControl, ControlValueFromInt(1, 0, 1));
    TestPluginTrace* trace = TraceOf(instance.Wrapper());
    ASSERT_EQ(trace->resumed, 0);

    instance.Render(512, 512);
    instance.Process().ApplyBlockSize();
    EXPECT_EQ(instance.Wrapper().GetBlockSize(), 512);
    EXPECT_TRUE(instance.Process().IsPlugInBypassed());
    EXPECT_EQ(trace->resumed, 0);
    std::int32_t bypass = 0;
    instance.Process().GetControlValue(CTemplateNoUIProcess::kBypassControl, &bypass);
    EXPECT_EQ(bypass, ControlValueFromInt(1, 0, 1));
    // The input, not the processed signal.
    instance.Render(512, 512);
    instance.ExpectOutputs(512, [](std::size_t c, int i) { return Instance::Input(c, i); });
    ExpectNoBreach(*trace);
  }
}

// Renders another copy at a new host size from inside a change relayed to every copy,
// after that copy has taken the change's size and before it is told the change has ended.
class RenderDuringChange : public ZanShared::IBufferNotify {
 public:
  RenderDuringChange(Instance& other, int hostSize) : other_(other), hostSize_(hostSize) {}
  void BeginBufferChange() override {}
  void BufferSizeChanged(std::int32_t, std::int32_t) override { other_.Render(hostSize_, hostSize_); }
  void EndBufferChange() override {}

 private:
  Instance& other_;
  int hostSize_;
};

TEST_F(TemplateRender, ASizeACopyRecordsDuringAnotherCopysChangeStillWaitsForItsTurn) {
  StartWithBlockSize(512);
  Instance first("gain", 2, 2);
  Instance second("gain", 2, 2);
  SetHeardGain(first);
  SetHeardGain(second);
  const float gain = first.Process().GetWrapper()->GetParameter(0);
  RenderDuringChange render(second, 2048);
  shared_.AddBufferNotify(&render);
  first.Render(1024, 1024);
  first.Process().ApplyBlockSize();
  shared_.RemoveBufferNotify(&render);
  EXPECT_TRUE(first.Process().IsBlockSizeChangeDone());
  EXPECT_EQ(second.Process().GetAppliedBlockSize(), 1024);
  EXPECT_FALSE(second.Process().IsBlockSizeChangeDone());
  EXPECT_EQ(second.Process().GetPendingBlockSize(), 2048);

  second.Process().ApplyBlockSize();
  for (Instance* instance : {&first, &second}) {
    EXPECT_EQ(instance->Wrapper().GetBlockSize(), 2048);
    instance->Render(2048, 2048);
    instance->ExpectOutputs(2048, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
  }
}

// A plug-in that takes a program on its own tells only of a display update: the controls read
// its values again, as after a restored state, and the host is told of what moved.
TEST_F(TemplateRender, AProgramThePlugInTakesOnItsOwnShowsOnTheControls) {
  const struct Case {
    const char* from;
    float when;  // as the self-program variant takes it
  } cases[] = {{"the main thread", 0.0f}, {"a thread of its own", 1.0f}, {"its processing", 2.0f}};
  const std::int32_t half = ControlValueFromDouble(0.5, 0.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    StartWithBlockSize(256);
    Instance instance("self_program", 2, 2);
    auto* ui = new ChangesUI;
    instance.Process().SetCustomUI(ui);
    auto shown = [&] {
      std::int32_t value = 0;
      instance.Process().GetControlValue(kGainControl, &value);
      return value;
    };
    ASSERT_NE(shown(), half);
    ASSERT_EQ(instance.Wrapper().Dispatcher(effVendorSpecific, kTestProgramIndex, 1, nullptr, c.when), 1);
    // On a thread of the host's own for audio, as the update from processing comes there.
    std::thread audio([&] { instance.Render(256, 256); });
    audio.join();
    if (!win::PumpUntil([&] { return shown() == half; }, 10000)) {
      ADD_FAILURE() << "the control kept " << shown();
      continue;
    }
    EXPECT_EQ(instance.Wrapper().GetCurrentProgram(), 1);
    EXPECT_EQ(ui->changes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kGainControl, half}}));
    // Nothing went back to the plug-in: it plays its program's gain.
    instance.Render(256, 256);
    instance.ExpectOutputs(256, [](std::size_t ch, int i) { return Instance::Input(ch, i) * 0.5f; });
  }
}

TEST_F(TemplateRender, DelayIsThePlugInsInitialDelay) {
  Instance instance("gain", 2, 2);
  std::int16_t delay = -1;
  EXPECT_EQ(instance.Process().GetDelaySamples(&delay), 0);
  EXPECT_EQ(delay, instance.Process().GetWrapper()->GetInitialDelay());
}

}  // namespace
