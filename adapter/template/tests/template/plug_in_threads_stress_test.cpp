// A hosted plug-in's threads against the adapter's: a plug-in thread of its own that reports
// edits and automation and asks for idle and time from the moment it is opened, while its
// process is made, rendered on an audio thread and removed; MIDI sent from a thread other than
// the render path's; and the engine's MIDI client given back while blocks run. ThreadSanitizer
// runs these; elsewhere they must simply hold.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CTemplateNoUIGroup.h"
#include "CZanShared.h"
#include "ControlValues.h"
#include "GroupSingleton.h"
#include "RtasHostDriver.h"
#include "support/RenderInstance.h"
#include "support/WrapperTestSupport.h"
#include "testing/ZanSharedServiceOverride.h"
#include "vst/vst24.h"

namespace {

constexpr int kThreadsBlock = 128;
// Only a safety net: every wait ends on what it waits for.
constexpr auto kThreadsSafetyTimeout = std::chrono::seconds(120);

rtashost::Engine& ThreadsEngine() {
  static rtashost::Engine* engine = [] {
    auto* loaded = new rtashost::Engine;
    loaded->Load(rtashost::EngineFolder());
    return loaded;
  }();
  return *engine;
}

template <class Done>
bool WaitUntilThreads(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kThreadsSafetyTimeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The host's audio thread: blocks one after another until stopped.
class RenderingThread {
 public:
  explicit RenderingThread(Instance& instance)
      : thread_([this, &instance] {
          while (!stop_.load()) {
            instance.Render(kThreadsBlock, kThreadsBlock);
            blocks_.fetch_add(1);
          }
        }) {}
  ~RenderingThread() { Stop(); }
  RenderingThread(const RenderingThread&) = delete;
  RenderingThread& operator=(const RenderingThread&) = delete;

  // Until `count` more blocks have ended.
  bool WaitForBlocks(int count) {
    const long target = blocks_.load() + count;
    return WaitUntilThreads([&] { return blocks_.load() >= target; });
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> blocks_{0};
  std::thread thread_;
};

VstMidiEvent Note(unsigned char status, unsigned char key) {
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.midiData[0] = static_cast<char>(status);
  note.midiData[1] = static_cast<char>(key);
  note.midiData[2] = 100;
  return note;
}

// What the plug-in sends its host: one note.
VstIntPtr SendNote(AEffect* effect, VstMidiEvent& note) {
  struct {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[1];
  } list{1, 0, {reinterpret_cast<VstEvent*>(&note)}};
  return CPluginWrapper::AMCallback(effect, audioMasterProcessEvents, 0, 0, &list, 0.0f);
}

class PlugInThreadsStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OverrideZanSharedService(&shared_);
    shared_.NotifyBufferChange(0, kThreadsBlock);
  }
  void TearDown() override {
    SetProcessGroup(nullptr);
    group_.reset();
    ResetTemplateFields();
    EndZanSharedServiceOverride();
  }

  // An instrument's process, with the engine's MIDI client and its nodes.
  std::unique_ptr<Instance> MakeInstrument() {
    EXPECT_TRUE(ThreadsEngine().Loaded());
    ThreadsEngine().Reset();
    ResetTemplateFields();
    SetTemplateField(TemplateField::kName, "Synth");
    SetTemplateField(TemplateField::kPluginId, "PLUGIN_ID:1347405160");
    SetTemplateField(TemplateField::kOutputConfig, "OUTPUT_CONFIG:Any");
    SetTemplateField(TemplateField::kType, "PLUGIN_TYPE_:Synthesizer");
    group_ = std::make_unique<CTemplateNoUIGroup>();
    group_->Initialize();
    SetProcessGroup(group_.get());
    return std::make_unique<Instance>("instrument", 2, 2, group_->FindTypeByIndex(1));
  }
  static std::intptr_t ClientOf(Instance& instance) {
    return reinterpret_cast<std::intptr_t>(instance.Process().GetMidiFields().client);
  }

  CZanShared shared_;
  std::unique_ptr<CTemplateNoUIGroup> group_;
};

TEST_F(PlugInThreadsStressTest, APlugInsOwnThreadReportsWhileItsProcessIsMadeRenderedAndRemoved) {
  constexpr int kRounds = 20;
  constexpr std::int32_t kGain = CTemplateNoUIProcess::kFirstParameterControl;
  const std::int32_t automated = ControlValueFromDouble(0.25, 0.0, 1.0);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Its thread reports from effOpen on: while the process is still being made, too.
    Instance instance("host_calling_thread", 2, 2);
    {
      RenderingThread audio(instance);
      ASSERT_TRUE(audio.WaitForBlocks(20));
      audio.Stop();
    }
    // The main thread's idle hands the reports on: the control ends on what the thread reports.
    ASSERT_TRUE(WaitUntilThreads([&] {
      instance.Process().DeliverPendingReports();
      std::int32_t value = 0;
      instance.Process().GetControlValue(kGain, &value);
      return value == automated;
    }));
    instance.Remove();
  }
}

TEST_F(PlugInThreadsStressTest, MidiAPlugInSendsFromAnotherThreadGoesIntoTheNextBlocksNode) {
  auto instance = MakeInstrument();
  AEffect* effect = EffectOf(instance->Wrapper());
  ASSERT_NE(effect, nullptr);
  {
    RenderingThread audio(*instance);
    std::thread editor([&] {
      VstMidiEvent note = Note(0x90, 60);
      for (int i = 0; i < 20000; ++i) SendNote(effect, note);
    });
    editor.join();
    ASSERT_TRUE(audio.WaitForBlocks(2));
  }
  // Whatever waited is spent by the next block.
  instance->Render(kThreadsBlock, kThreadsBlock);
  VstMidiEvent note = Note(0x91, 62);
  ASSERT_EQ(SendNote(effect, note), 1);
  instance->Render(kThreadsBlock, kThreadsBlock);
  std::vector<std::uint8_t> expected(kMidiNodeRecordSize);
  const unsigned char bytes[4] = {0x91, 62, 100, 0};
  std::memcpy(expected.data() + kMidiNodeRecordMessage, bytes, 4);
  EXPECT_EQ(ThreadsEngine().MidiOutputEvents(ClientOf(*instance)), expected);
  // And once only.
  instance->Render(kThreadsBlock, kThreadsBlock);
  EXPECT_TRUE(ThreadsEngine().MidiOutputEvents(ClientOf(*instance)).empty());
  instance->Remove();
}

TEST_F(PlugInThreadsStressTest, TheEngineClientIsGivenBackWhileBlocksRun) {
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto instance = MakeInstrument();
    ASSERT_NE(ClientOf(*instance), 0);
    RenderingThread audio(*instance);
    ASSERT_TRUE(audio.WaitForBlocks(2));
    EXPECT_EQ(instance->Process().PrepareForRemoval(), 0);
    EXPECT_EQ(ClientOf(*instance), 0);
    // Blocks go on without it.
    ASSERT_TRUE(audio.WaitForBlocks(2));
    audio.Stop();
    instance.reset();
    SetProcessGroup(nullptr);
    group_.reset();
  }
}

}  // namespace
