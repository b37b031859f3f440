// The audioMaster answers, with and without a wrapper behind the effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/RecordingListener.h"
#include "support/WrapperTestSupport.h"
#include "win/clock.h"
#include "win/testing/clock.h"

namespace {

using testing::ElementsAre;

// Sends audioMaster opcodes straight to CPluginWrapper::AMCallback, the function a plug-in calls
// to reach its host, and checks the answers. The plain tests pass a null effect or one that no
// wrapper owns, and get fixed answers. The fixture's tests load the gain variant into a wrapper
// and pass that wrapper's own effect, so a request can also change the wrapper or reach its
// listener, whose recorded calls are compared in order. Arguments left out are zero and null, so a
// call that names only its opcode also covers a missing pointer.
VstIntPtr Call(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
               float opt = 0.0f) {
  return CPluginWrapper::AMCallback(effect, opcode, index, value, ptr, opt);
}

TEST(AudioMaster, AnswersWithoutAWrapper) {
  // Every field is zero, so nothing in this effect leads to a wrapper; it must be answered just as
  // a null effect is.
  AEffect foreign{};
  for (AEffect* effect : {static_cast<AEffect*>(nullptr), &foreign}) {
    EXPECT_EQ(Call(effect, audioMasterVersion), 2200);
    EXPECT_EQ(Call(effect, audioMasterCurrentId), CCONST('T', 'E', 'S', 'T'));
    EXPECT_EQ(Call(effect, audioMasterGetSampleRate), 44100);
    EXPECT_EQ(Call(effect, audioMasterGetBlockSize), 1024);
    // Tempo is answered in ten-thousandths of a beat per minute: 120 x 10000 = 1200000.
    EXPECT_EQ(Call(effect, audioMasterTempoAt), 1200000);
    // The answer to this opcode is a pointer carried in an integer, so 0 means that no time record
    // exists.
    EXPECT_EQ(Call(effect, audioMasterGetTime), 0);
    EXPECT_EQ(Call(effect, audioMasterSizeWindow, 300, 200), 1);
    EXPECT_EQ(Call(effect, audioMasterPinConnected), 0);
    EXPECT_EQ(Call(effect, audioMasterAutomate, 0, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(Call(effect, audioMasterBeginEdit), 0);
    EXPECT_EQ(Call(effect, audioMasterProcessEvents), 0);
    EXPECT_EQ(Call(effect, audioMasterGetDirectory), 0);
    EXPECT_EQ(Call(effect, 5), 0);
    EXPECT_EQ(Call(effect, audioMasterNeedIdle), 1);
  }
}

TEST(AudioMaster, StringsAndCanDo) {
  char text[64] = {};
  // The answer is 0 although the text is written, so only the buffer shows that the request
  // worked; the product string answers 1, even with no buffer to write to.
  EXPECT_EQ(Call(nullptr, audioMasterGetVendorString, 0, 0, text), 0);
  EXPECT_STREQ(text, "Brantis");
  EXPECT_EQ(Call(nullptr, audioMasterGetProductString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Rendaro2");
  EXPECT_EQ(Call(nullptr, audioMasterGetProductString), 1);
  const struct {
    const char* capability;
    VstIntPtr answer;
  } rows[] = {{"sendVstEvents", 1},
              {"sendVstMidiEvent", 1},
              {"sendVstTimeInfo", 1},
              {"receiveVstEvents", 0},
              {"receiveVstMidiEvent", 0},
              {"receiveVstTimeInfo", 0},
              {"reportConnectionChanges", 1},
              {"acceptIOChanges", 0},
              {"sizeWindow", 1},
              {"asyncProcessing", 0},
              {"offline", 0},
              {"supplyIdle", 1},
              {"supportShell", 0},
              {"openFileSelector", 0},
              {"editFile", 0},
              {"closeFileSelector", 0},
              {"SizeWindow", 0},
              {"end", 0},
              {"", 0},
              {"sizeWindow ", 0}};
  // Names must match exactly: "sizeWindow" is answered 1, but the same word with a capital S or a
  // trailing space is answered 0.
  for (const auto& row : rows) {
    // The callback takes a pointer to writable memory, so the literal is copied first. A new row
    // must fit in 64 bytes with its terminator.
    char capability[64];
    std::strcpy(capability, row.capability);
    EXPECT_EQ(Call(nullptr, audioMasterCanDo, 0, 0, capability), row.answer) << row.capability;
  }
  EXPECT_EQ(Call(nullptr, audioMasterCanDo), 0);
}

struct AudioMasterWithWrapper : testing::Test {
  void SetUp() override {
    win::headless::UseVirtualClock(true);
    // The listener is set before the load and its record is not cleared afterwards, so a call
    // recorded while loading would break the exact lists that the tests compare.
    wrapper.SetListener(nullptr, &listener);
    ASSERT_TRUE(wrapper.Load(VariantPath("gain").c_str()));
    // There is an effect to fetch only once the load has succeeded. When the assertion above
    // fails, SetUp returns early and the test body does not run.
    effect = EffectOf(wrapper);
  }
  CPluginWrapper wrapper;
  RecordingListener listener;
  AEffect* effect = nullptr;
};

TEST_F(AudioMasterWithWrapper, TimeRateAndBlockSizeComeFromTheWrapper) {
  EXPECT_EQ(Call(effect, audioMasterGetSampleRate), 44100);
  EXPECT_EQ(Call(effect, audioMasterGetBlockSize), 1024);
  wrapper.SetSampleRate(48000);
  wrapper.SetBlockSize(256);
  EXPECT_EQ(Call(effect, audioMasterGetSampleRate), 48000);
  EXPECT_EQ(Call(effect, audioMasterGetBlockSize), 256);
  // Outside a block the caller gets a copy of its own, whole, of what the last change set.
  const auto* time = reinterpret_cast<const VstTimeInfo*>(Call(effect, audioMasterGetTime));
  ASSERT_NE(time, nullptr);
  EXPECT_NE(time, wrapper.GetTimeInfo());
  EXPECT_EQ(time->sampleRate, 48000.0);
  EXPECT_EQ(time->tempo, 120.0);
  // A block's tempo, as the host's record gives it.
  ASSERT_TRUE(wrapper.Resume());
  std::vector<float> left(256), right(256);
  float* channels[2] = {left.data(), right.data()};
  // The tempo differs from the default 120, so the check below can tell the block's record from
  // what was there before.
  HostTimeRecord record{120.5, 0, 0.0, 4, 4, 0.0};
  wrapper.ProcessBlock(channels, 256, &record);
  EXPECT_EQ(reinterpret_cast<const VstTimeInfo*>(Call(effect, audioMasterGetTime))->tempo, 120.5);
  // This opcode does not follow the block: 120.5 would give 1205000, but the answer stays at 120 x
  // 10000.
  EXPECT_EQ(Call(effect, audioMasterTempoAt), 1200000);
}

TEST_F(AudioMasterWithWrapper, EditsPinsAndWindowSizesReachTheListener) {
  EXPECT_EQ(Call(effect, audioMasterBeginEdit, 0), 1);
  EXPECT_EQ(Call(effect, audioMasterEndEdit, 0), 1);
  EXPECT_EQ(Call(effect, audioMasterBeginEdit, 1), 0);  // beyond numParams
  // The answer is the reverse of the listener's: 0 tells the plug-in that the pin is connected, 1
  // that it is not. A value of 1 asks about an output, 0 about an input.
  listener.pinConnected = true;
  EXPECT_EQ(Call(effect, audioMasterPinConnected, 1, 1), 0);
  listener.pinConnected = false;
  EXPECT_EQ(Call(effect, audioMasterPinConnected, 0, 0), 1);
  EXPECT_EQ(Call(effect, audioMasterSizeWindow, 300, 200), 1);
  // Each accepted edit request is followed by an Idle call, and the refused one for parameter 1
  // leaves no trace.
  EXPECT_THAT(listener.calls, ElementsAre("EditGesture 0 1", "Idle", "EditGesture 0 0", "Idle", "IsPinConnected out 1",
                                          "IsPinConnected in 0", "ResizeEditor 300 200"));
}

TEST_F(AudioMasterWithWrapper, ThePlugInsMidiReachesTheListener) {
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  VstEvents events{};
  events.numEvents = 1;
  // The list holds pointers to the general event type; the receiver tells a MIDI event by its type
  // field, which must therefore be set.
  events.events[0] = reinterpret_cast<VstEvent*>(&note);
  EXPECT_EQ(Call(effect, audioMasterProcessEvents, 0, 0, &events), 1);
  EXPECT_EQ(Call(effect, audioMasterProcessEvents), 0);  // no events
  EXPECT_THAT(listener.calls, ElementsAre("SendMidiEvents 1"));
  // With no listener there is nobody to take the events, so the same list that was answered 1 is
  // now answered 0.
  wrapper.SetListener(nullptr, nullptr);
  EXPECT_EQ(Call(effect, audioMasterProcessEvents, 0, 0, &events), 0);
}

TEST_F(AudioMasterWithWrapper, UpdateDisplayRereadsTheProgramAndItsNames) {
  // The plug-in renames its current program behind the host's back.
  wrapper.Dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
  char name[] = "Renamed";
  wrapper.Dispatcher(effSetProgramName, 0, 0, name, 0.0f);
  EXPECT_STREQ(wrapper.GetProgramName(1), "Half");
  EXPECT_EQ(Call(effect, audioMasterUpdateDisplay), 0);
  EXPECT_EQ(wrapper.GetCurrentProgram(), 1);
  EXPECT_STREQ(wrapper.GetProgramName(1), "Renamed");
}

// From the plug-in's audio thread, requests that reach windows or the plug-in's programs wait
// for the main thread's idle; the idle pump is the main thread's alone.
TEST_F(AudioMasterWithWrapper, WindowAndDisplayRequestsFromAnotherThreadWaitForTheIdle) {
  wrapper.Dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
  char name[] = "Renamed";
  wrapper.Dispatcher(effSetProgramName, 0, 0, name, 0.0f);
  const TestPluginTrace* trace = TraceOf(wrapper);
  // Taken before the thread starts; an equal count afterwards proves that none of its requests
  // called into the plug-in.
  const int dispatched = trace->opcodeCount;
  std::thread audio([&] {
    // The plug-in is told 1 at once, although the resize has only been noted and reaches the
    // listener later.
    EXPECT_EQ(Call(effect, audioMasterSizeWindow, 300, 200), 1);
    EXPECT_EQ(Call(effect, audioMasterUpdateDisplay), 0);
    EXPECT_EQ(Call(effect, audioMasterIdle), 0);
  });
  // Joining makes the thread's work visible here, so the listener's record and the trace can be
  // read without a lock.
  audio.join();
  EXPECT_TRUE(listener.calls.empty());
  EXPECT_EQ(trace->opcodeCount, dispatched);
  EXPECT_STREQ(wrapper.GetProgramName(1), "Half");
  // One idle on the main thread delivers both waiting requests: the resize, and the rereading of
  // the current program and its names.
  wrapper.Idle();
  EXPECT_THAT(listener.calls, ElementsAre("ResizeEditor 300 200"));
  EXPECT_EQ(wrapper.GetCurrentProgram(), 1);
  EXPECT_STREQ(wrapper.GetProgramName(1), "Renamed");
}

}  // namespace
