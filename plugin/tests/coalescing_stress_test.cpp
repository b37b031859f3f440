// A coalescing instance (the adapter's host gets one) whose audio switch is flipped on
// the GUI thread while its audio thread stamps MIDI and fills its coalesced blocks, with
// the processing-lock switch on and off. The coalescing buffers and position belong to
// the audio thread; the GUI side only asks for a fresh block.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSwitches.h"
#include "Quorvin.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "vst/PluginEntry.h"

namespace {

constexpr VstInt32 kCoalescedFrames = 256;
constexpr VstInt32 kHostFrames = 96;  // host blocks end inside coalesced blocks
constexpr int kSwitchFlips = 400;

// Moves on the audio thread only.
VstTimeInfo g_coalescingHostTime{};

VstIntPtr CoalescingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&g_coalescingHostTime);
    case audioMasterGetProductString:
      std::strncpy(static_cast<char*>(ptr), "Rendaro2", kVstMaxProductStrLen);
      return 1;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}

class CoalescingSwitchStressTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
    if (!GetParam()) ::setenv("QUORVIN_DISABLE_PROCESS_LOCK", "1", 1);
  }

  void TearDown() override {
    ::unsetenv("QUORVIN_DISABLE_PROCESS_LOCK");
    // The switch is the module's: later cases in this process start with it on.
    Switches().processLock = true;
  }

  std::unique_ptr<simunit::SimUnit> unit_;
};

TEST_P(CoalescingSwitchStressTest, TheAudioSwitchNeverTouchesTheBlockInProgress) {
  auto plugin = std::make_unique<Quorvin>(&CoalescingHost);
  ASSERT_FALSE(constructionFailed());
  ASSERT_TRUE(plugin->coalescing());
  ASSERT_EQ(Switches().processLock.load(), GetParam());
  plugin->setSampleRate(static_cast<float>(quorvintest::kSampleRate));
  plugin->setManualAddress(unit_->AddressValue());
  plugin->selectUnit(-1);
  plugin->setBlockSize(kCoalescedFrames);
  plugin->resume();
  g_coalescingHostTime.sampleRate = quorvintest::kSampleRate;

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> left(kHostFrames, 0.25f), right(kHostFrames, -0.25f);
    std::vector<float> outLeft(kHostFrames), outRight(kHostFrames);
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    struct {
      VstInt32 numEvents = 1;
      VstIntPtr reserved = 0;
      VstEvent* events[2] = {};
    } list;
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    while (!stop.load()) {
      note.deltaFrames = blocks.load() % kHostFrames;
      plugin->processEvents(reinterpret_cast<VstEvents*>(&list));
      float* inputs[2] = {left.data(), right.data()};
      float* outputs[2] = {outLeft.data(), outRight.data()};
      plugin->processReplacing(inputs, outputs, kHostFrames);
      g_coalescingHostTime.samplePos += kHostFrames;
      g_coalescingHostTime.nanoSeconds += kHostFrames * 1e9 / quorvintest::kSampleRate;
      ++blocks;
    }
  });

  // The editor's switch, each flip meeting host blocks of the audio thread.
  bool flipped = true;
  for (int flip = 0; flip < kSwitchFlips && flipped; ++flip) {
    plugin->setAudioEnabled(flip % 2 == 1);
    const int seen = blocks.load();
    flipped = quorvintest::WaitUntil([&] { return blocks.load() > seen + 1; });
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(flipped);
  const auto audioSent = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::Audio);
  ASSERT_FALSE(audioSent.empty());
  for (const auto& datagram : audioSent) EXPECT_EQ(datagram.audio->frames, kCoalescedFrames);
}

INSTANTIATE_TEST_SUITE_P(ProcessLock, CoalescingSwitchStressTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
