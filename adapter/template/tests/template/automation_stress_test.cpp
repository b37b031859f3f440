// A plug-in that automates its parameter, begins and ends its edit, updates its display and
// asks for a window size from inside every block, rendered on an audio thread while the main
// thread idles, reads the controls, or sits in the loader running a library's start-up. The
// audio thread must finish its blocks whatever the main thread does; the host still gets the
// touches, values and releases, on the main thread, and the control ends on the plug-in's value.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "CTemplateNoUIProcessRTAS.h"
#include "CZanShared.h"
#include "ControlValues.h"
#include "ITemplateCustomUI.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "SlowStartLoad.h"
#include "StructureService.h"
#include "support/RenderInstance.h"
#include "support/TemplateCopies.h"
#include "support/WrapperTestSupport.h"
#include "testing/ZanSharedServiceOverride.h"
#include "win/message.h"

namespace {

constexpr std::int32_t kGainControl = 2;
constexpr int kStressBlock = 256;
constexpr std::uint32_t kTimeoutMs = 30000;

// Counts the reports a custom editor gets, and on which thread.
class ThreadRecordingUI : public ITemplateCustomUI {
 public:
  ThreadRecordingUI() : ITemplateCustomUI(nullptr) {}
  void Open() override {}
  void Close() override {}
  void Draw() override {}
  std::int32_t OnControlValueChanged(std::int32_t control, std::int32_t value) override {
    if (std::this_thread::get_id() != main_) {
      offMainThread.fetch_add(1);
      return 0;
    }
    ++changes;
    lastControl = control;
    lastValue = value;
    return 0;
  }
  void MouseDown(std::int32_t, std::int32_t) override {}
  void GetRect(std::int32_t*, std::int32_t*) override {}
  void SetRect(std::int32_t, std::int32_t) override {}
  void Idle() override {}
  std::int32_t HitTest(std::int32_t, std::int32_t, std::int32_t*) override { return 0; }

  std::atomic<int> offMainThread{0};
  int changes = 0;
  std::int32_t lastControl = 0;
  std::int32_t lastValue = 0;

 private:
  std::thread::id main_ = std::this_thread::get_id();
};

std::uint32_t Word(const std::vector<std::uint8_t>& record, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, record.data() + at, 4);
  return value;
}

std::int32_t Value(CTemplateNoUIProcess& process, std::int32_t control) {
  std::int32_t value = 0;
  process.GetControlValue(control, &value);
  return value;
}

}  // namespace

// Without the host's message server the change is applied in the process itself: the control's
// value, the change count and the custom editor's report belong to the main thread.
TEST(AutomationStressTest, ReportsFromTheAudioThreadReachTheMainThreadOnly) {
  CZanShared shared;
  OverrideZanSharedService(&shared);
  shared.NotifyBufferChange(0, kStressBlock);
  {
    Instance instance("automating", 2, 2);
    auto* ui = new ThreadRecordingUI;
    instance.Process().SetCustomUI(ui);
    std::int32_t changesBefore = 0;
    instance.Process().GetControlChangeCount(&changesBefore);

    constexpr int kBlocks = 2000;
    std::atomic<bool> rendered{false};
    std::thread audio([&] {
      for (int block = 0; block < kBlocks; ++block) instance.Render(kStressBlock, kStressBlock);
      rendered.store(true);
    });
    // The main thread's own work meanwhile: idles, timer ticks and control reads.
    EXPECT_TRUE(win::PumpUntil(
        [&] {
          instance.Process().DoIdle();
          Value(instance.Process(), kGainControl);
          return rendered.load();
        },
        kTimeoutMs * 4));
    audio.join();

    const TestPluginTrace* trace = TraceOf(instance.Wrapper());
    ASSERT_GT(trace->automations, 0);
    const std::int32_t expected = ControlValueFromDouble(trace->lastAutomated, 0.0, 1.0);
    EXPECT_TRUE(win::PumpUntil([&] { return Value(instance.Process(), kGainControl) == expected; }, kTimeoutMs));
    EXPECT_EQ(ui->offMainThread.load(), 0);
    EXPECT_GT(ui->changes, 0);
    EXPECT_EQ(ui->lastControl, kGainControl);
    EXPECT_EQ(ui->lastValue, expected);
    std::int32_t changesAfter = 0;
    instance.Process().GetControlChangeCount(&changesAfter);
    EXPECT_GT(changesAfter, changesBefore);
    EXPECT_EQ(instance.Process().DroppedAutomation(), 0);
  }
  EndZanSharedServiceOverride();
}

// With the host's message server: a wrapper copy through the host's routines, rendered by the
// render host's audio thread, while the main thread loads a library whose start-up waits.
TEST(AutomationStressTest, AutomationFromTheAudioThreadWhileTheMainThreadLoadsModules) {
  rtashost::StructureService::Instance().Reset();
  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  engine.Reset();
  engine.SetGestalt(FourCC("hsds"), 0, 0);
  engine.SetAnswer("FicIsAlive", 1);
  engine.SetGestalt(FourCC("vqta"), 0, 1);
  engine.SetEchoMode(kDaeEchoApply);

  TemplateConfig config;
  config.path = VariantPath("automating");
  std::deque<rtashost::PluginCopy> copies;
  rtashost::PluginCopy& copy = copies.emplace_back();
  ASSERT_TRUE(copy.Load(WriteTemplateCopy("VWTestAutomating.dpm", config))) << win::LastModuleErrorText();
  const std::int32_t number = engine.RegisteredCopies() - 1;
  ASSERT_EQ(engine.OpenCopy(number), 0);
  ASSERT_EQ(copy.PrepareForProcesses(48000), 0);
  const std::uint32_t type = copy.FindEffectType(2, 2);
  ASSERT_NE(type, 0u);
  rtashost::StructureService& service = rtashost::StructureService::Instance();
  service.BeginCapture();
  std::int32_t index = 0;
  ASSERT_EQ(copy.NewProcess(type, &index), 0);
  {
    rtashost::RenderHost render(service.Capture());
    for (std::int32_t s = 0; s < render.InputSlots(); ++s)
      ASSERT_EQ(copy.Call(30, {static_cast<std::intptr_t>(type), index, s + 1, render.InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render.OutputSlots(); ++s)
      ASSERT_EQ(copy.Call(31, {static_cast<std::intptr_t>(type), index, s + 1, render.OutputConnection(s)}), 0);
    ASSERT_EQ(copy.MapControlNames(type, index, kGainControl), 0);
    auto applyEchoes = [&] {
      rtashost::RunEchoes(engine, {&copy});
      return false;
    };

    // The first blocks of a size are silent until the main thread's idle applies it.
    render.SetBlockSize(kStressBlock);
    for (std::int32_t s = 0; s < render.InputSlots(); ++s)
      for (int i = 0; i < kStressBlock; ++i) render.InputBuffer(s)[i] = 0.5f;
    ASSERT_TRUE(win::PumpUntil(
        [&] {
          render.RenderBlock();
          applyEchoes();
          for (std::int32_t s = 0; s < render.OutputSlots(); ++s)
            if (render.OutputBuffer(s)[0] != 0.0f) return true;
          return false;
        },
        kTimeoutMs));

    // The engine counts host-call lock calls made on the render thread.
    bool marked = false;
    render.SetHooks(
        [&](std::int64_t) {
          if (!marked) engine.MarkRenderThread(true);
          marked = true;
        },
        {});
    render.Start();
    // Every path of a block taken once before the main thread holds the loader.
    ASSERT_TRUE(render.WaitForBlockWith(render.Publish()));
    {
      rtashost::SlowStartLoad load;
      ASSERT_TRUE(load.Begun());
      for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(render.WaitForBlockWith(render.Publish())) << "the audio thread waited for the loader";
      load.Release();
      EXPECT_TRUE(load.Finish());
    }
    // The main thread's idle hands the reports on while blocks keep coming.
    const std::size_t before = engine.Dispatched().size();
    ASSERT_TRUE(win::PumpUntil([&] { return applyEchoes() || engine.Dispatched().size() > before + 3; }, kTimeoutMs));
    render.Stop();
  }

  // The last value the plug-in automated, once the idle has handed it on and the host echoed it.
  std::int32_t last = 0;
  const auto settled = [&] {
    rtashost::RunEchoes(engine, {&copy});
    std::int32_t value = 0;
    copy.GetControlValue(type, index, kGainControl, &value);
    return value == last;
  };
  {
    // The wrapped plug-in's module is shared by file: its trace is the one the audio thread wrote.
    win::HMODULE module = win::LoadLibrary(VariantPath("automating").c_str());
    ASSERT_NE(module, nullptr);
    auto main = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(win::GetProcAddress(module, "VSTPluginMain"));
    ASSERT_NE(main, nullptr);
    AEffect* effect = main([](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
      return opcode == audioMasterVersion ? 2400 : 0;
    });
    ASSERT_NE(effect, nullptr);
    auto* trace = reinterpret_cast<TestPluginTrace*>(
        effect->dispatcher(effect, effVendorSpecific, kTestTraceIndex, 0, nullptr, 0.0f));
    ASSERT_GT(trace->automations, 0);
    last = ControlValueFromDouble(trace->lastAutomated, 0.0, 1.0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    win::FreeLibrary(module);
  }
  EXPECT_TRUE(win::PumpUntil(settled, kTimeoutMs));

  EXPECT_EQ(engine.LockCallsOnRenderThread(), 0);

  // The control's touches and releases come in pairs, with values between them.
  std::intptr_t name = 0;
  copy.Call(86, {static_cast<std::intptr_t>(type), index, kGainControl, reinterpret_cast<std::intptr_t>(&name)});
  int touches = 0;
  int releases = 0;
  int values = 0;
  const auto count = [&] {
    touches = releases = values = 0;
    for (const std::vector<std::uint8_t>& record : engine.Dispatched()) {
      if (record.size() < 42 || Word(record, 4) != FourCC("SETV")) continue;
      if (Word(record, 0) != static_cast<std::uint32_t>(name)) continue;
      if (Word(record, 8) == FourCC("CAVL")) ++values;
      if (Word(record, 8) == FourCC("CTCH")) ++(record[38] == 1 ? touches : releases);
    }
    return touches == releases;
  };
  // The last release may come one idle after the last value.
  EXPECT_TRUE(win::PumpUntil(count, kTimeoutMs));
  EXPECT_GT(values, 0);
  EXPECT_GT(touches, 0);

  ASSERT_EQ(copy.DeleteProcess(type, index), 0);
  EXPECT_EQ(engine.CloseCopy(number), 0);
}
