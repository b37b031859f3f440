// AudioEffectX's calls back to the host and its speaker-arrangement helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "frame_test_support.h"
#include "vst/AudioEffectX.h"

namespace {

using frametest::Effect;
using frametest::RecordingHost;

// With a null callback each wrapper has to check before calling out, and the answers then match
// those for a host that answers 0. Sample rate and block size keep 44100 and 1024, the version is
// raised to 1, and both pins count as connected, because a pin answer of 0 means connected.
TEST(FrameHostCalls, WithoutACallbackNothingCrashesAndTheDefaultsHold) {
  Effect e(nullptr);
  char text[64] = "x";
  VstEvents events{};
  EXPECT_FALSE(e.beginEdit(0));
  EXPECT_FALSE(e.ioChanged());
  EXPECT_EQ(e.updateSampleRate(), 44100.0);
  EXPECT_EQ(e.updateBlockSize(), 1024);
  EXPECT_EQ(e.getTimeInfo(kVstNanosValid), nullptr);
  EXPECT_FALSE(e.getHostProductString(text));
  EXPECT_FALSE(e.canHostDo(text));
  EXPECT_FALSE(e.sizeWindow(10, 10));
  EXPECT_FALSE(e.sendVstEventsToHost(&events));
  EXPECT_EQ(e.getDirectory(), nullptr);
  EXPECT_EQ(e.getMasterVersion(), 1);
  EXPECT_EQ(e.getCurrentUniqueId(), 0);
  EXPECT_TRUE(e.isInputConnected(0));
  EXPECT_TRUE(e.isOutputConnected(1));
  EXPECT_EQ(e.setParameterAutomated(0, 0.5f), 0);
  e.wantEvents();
  e.masterIdle();
}

// Every row runs one wrapper against the recording host and checks both directions: the opcode,
// index and value that went out, and how the host's raw answer was turned into the return value.
TEST(FrameHostCalls, EachOperationSendsItsOpcodeAndConvertsTheAnswer) {
  auto& host = RecordingHost::fresh();
  Effect e(&RecordingHost::callback);
  char text[] = "sizeWindow";
  // The call returns VstIntPtr, so bools, integers and pointers share one expected column. Index
  // and value are what the host must have received, not what comes back.
  struct Case {
    const char* name;
    VstInt32 opcode;
    VstIntPtr answer;
    std::function<VstIntPtr()> call;
    VstIntPtr expected;
    VstInt32 index;
    VstIntPtr value;
  };
  // Several answers are picked to expose the conversion. beginEdit turns 5 into 1, while
  // sendVstEventsToHost accepts only 1, so 2 gives 0. isOutputConnected inverts its answer, so 1
  // gives 0, and it sends value 1 to ask about an output. sizeWindow carries 640 as the index and
  // 480 as the value. The wantEvents row supplies its own 0 through the comma, so only the
  // recorded call is judged there.
  const Case cases[] = {
      {"beginEdit", audioMasterBeginEdit, 5, [&] { return e.beginEdit(3); }, 1, 3, 0},
      {"endEdit", audioMasterEndEdit, 0, [&] { return e.endEdit(4); }, 0, 4, 0},
      {"ioChanged", audioMasterIOChanged, 1, [&] { return e.ioChanged(); }, 1, 0, 0},
      {"getInputLatency", audioMasterGetInputLatency, 64, [&] { return e.getInputLatency(); }, 64, 0, 0},
      {"getOutputLatency", audioMasterGetOutputLatency, 32, [&] { return e.getOutputLatency(); }, 32, 0, 0},
      {"getTimeInfo", audioMasterGetTime, 0, [&] { return reinterpret_cast<VstIntPtr>(e.getTimeInfo(0x7f00)); }, 0, 0,
       0x7f00},
      {"getHostVendorVersion", audioMasterGetVendorVersion, 1234, [&] { return e.getHostVendorVersion(); }, 1234, 0, 0},
      {"canHostDo", audioMasterCanDo, 1, [&] { return e.canHostDo(text); }, 1, 0, 0},
      {"sizeWindow", audioMasterSizeWindow, 1, [&] { return e.sizeWindow(640, 480); }, 1, 640, 480},
      {"updateDisplay", audioMasterUpdateDisplay, 0, [&] { return e.updateDisplay(); }, 0, 0, 0},
      {"sendVstEventsToHost answer 2", audioMasterProcessEvents, 2, [&] { return e.sendVstEventsToHost(nullptr); }, 0,
       0, 0},
      {"sendVstEventsToHost answer 1", audioMasterProcessEvents, 1, [&] { return e.sendVstEventsToHost(nullptr); }, 1,
       0, 0},
      {"wantEvents", audioMasterWantMidi, 0, [&] { return (e.wantEvents(1), 0); }, 0, 0, 1},
      {"isOutputConnected", audioMasterPinConnected, 1, [&] { return e.isOutputConnected(2); }, 0, 2, 1},
      {"getMasterVersion 0", audioMasterVersion, 0, [&] { return e.getMasterVersion(); }, 1, 0, 0},
      {"setParameterAutomated", audioMasterAutomate, 9, [&] { return e.setParameterAutomated(0, 0.5f); }, 9, 0, 0},
  };
  // Calls are cleared for each row, so calls[0] belongs to the row under test. Answers stay in the
  // table, and the second sendVstEventsToHost row overwrites the first one's 2 with 1.
  for (const auto& c : cases) {
    host.calls.clear();
    host.answers[c.opcode] = c.answer;
    EXPECT_EQ(c.call(), c.expected) << c.name;
    // This has to be an ASSERT: the checks below index calls[0], which does not exist if the
    // wrapper never reached the host. It also catches a wrapper that asks twice.
    ASSERT_EQ(host.calls.size(), 1u) << c.name;
    EXPECT_EQ(host.calls[0].opcode, c.opcode) << c.name;
    EXPECT_EQ(host.calls[0].index, c.index) << c.name;
    EXPECT_EQ(host.calls[0].value, c.value) << c.name;
  }
}

// A host that answers 0 has given no usable value, so the effect must stay at its 1024 samples and
// 44100 Hz instead of taking over a zero that later code might divide by.
TEST(FrameHostCalls, SampleRateAndBlockSizeKeepTheOldValueOnZero) {
  auto& host = RecordingHost::fresh();
  Effect e(&RecordingHost::callback);
  host.answers[audioMasterGetBlockSize] = 0;
  host.answers[audioMasterGetSampleRate] = 0;
  EXPECT_EQ(e.updateBlockSize(), 1024);
  EXPECT_EQ(e.updateSampleRate(), 44100.0);
  // Nonzero answers are both returned and stored: getBlockSize at the end reads 256 without asking
  // the host again.
  host.answers[audioMasterGetBlockSize] = 256;
  host.answers[audioMasterGetSampleRate] = 48000;
  EXPECT_EQ(e.updateBlockSize(), 256);
  EXPECT_EQ(e.updateSampleRate(), 48000.0);
  EXPECT_EQ(e.getBlockSize(), 256);
}

TEST(FrameHostCalls, FileSelectorsRefuseANullSelectorWithoutAskingTheHost) {
  auto& host = RecordingHost::fresh();
  Effect e(&RecordingHost::callback);
  // The host would say yes if asked, so a false result together with an empty call list shows that
  // the null check comes before the callback.
  host.answers[audioMasterOpenFileSelector] = 1;
  EXPECT_FALSE(e.openFileSelector(nullptr));
  EXPECT_FALSE(e.closeFileSelector(nullptr));
  EXPECT_TRUE(host.calls.empty());
}

TEST(FrameHostCalls, FlagOperationsSetAndClear) {
  Effect e(nullptr);
  const std::pair<std::function<void(bool)>, VstInt32> flags[] = {
      {[&](bool s) { e.isSynth(s); }, effFlagsIsSynth},
      {[&](bool s) { e.noTail(s); }, effFlagsNoSoundInStop},
      {[&](bool s) { e.wantAsyncOperation(s); }, effFlagsExtIsAsync},
      {[&](bool s) { e.hasExternalBuffer(s); }, effFlagsExtHasBuffer},
      {[&](bool s) { e.programsAreChunks(s); }, effFlagsProgramChunks},
      {[&](bool s) { e.canProcessReplacing(s); }, effFlagsCanReplacing},
  };
  // Setting comes first so that clearing has a bit to remove, whatever state the constructor left.
  // The flags are read from the effect record because that is where a host looks at them.
  for (const auto& [set, flag] : flags) {
    set(true);
    EXPECT_TRUE(e.getAeffect()->flags & flag) << flag;
    set(false);
    EXPECT_FALSE(e.getAeffect()->flags & flag) << flag;
  }
}

TEST(FrameSpeakers, AllocateMatchAndCopy) {
  Effect e(nullptr);
  VstSpeakerArrangement* source = nullptr;
  // Ten speakers need 8 + 10 * 112 = 1128 bytes, so the size of the block depends on the channel
  // count passed here.
  ASSERT_TRUE(e.allocateArrangement(&source, 10));
  EXPECT_EQ(source->numChannels, 10);
  source->type = kSpeakerArr102;
  VstSpeakerProperties* speakers = source->speakers;
  for (int i = 0; i < 10; ++i) {
    speakers[i].azimuth = static_cast<float>(i);
    speakers[i].type = i + 1;
    std::memset(speakers[i].name, 'n', sizeof speakers[i].name);  // unterminated
  }
  VstSpeakerArrangement* target = nullptr;
  ASSERT_TRUE(e.matchArrangement(&target, source));
  EXPECT_EQ(target->numChannels, 10);
  EXPECT_EQ(target->type, kSpeakerArr102);
  VstSpeakerProperties* copied = target->speakers;
  // The last speaker is checked because a copy that stops early would miss it: index 9 was given
  // azimuth 9 and type 9 + 1 = 10.
  EXPECT_EQ(copied[9].azimuth, 9.0f);
  EXPECT_EQ(copied[9].type, 10);
  // The source name fills all 64 bytes with no terminator. The copy has to keep 63 characters and
  // end them itself, or strlen would run on into the fields behind the name.
  EXPECT_EQ(std::strlen(copied[9].name), 63u);

  EXPECT_FALSE(e.copySpeaker(nullptr, speakers));
  EXPECT_FALSE(e.matchArrangement(&target, nullptr));
  // The function takes the address of the pointer so that it can set it to null, which leaves the
  // caller no dangling pointer.
  EXPECT_TRUE(e.deallocateArrangement(&target));
  EXPECT_EQ(target, nullptr);
  e.deallocateArrangement(&source);
}

}  // namespace
