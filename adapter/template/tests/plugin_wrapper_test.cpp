// The host object driving the test plug-in variants in-process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/RecordingListener.h"
#include "support/WrapperTestSupport.h"
#include "win/clock.h"
#include "win/message.h"
#include "win/prompt.h"
#include "win/testing/clock.h"
#include "win/testing/prompts.h"

namespace {

using testing::ElementsAre;

// Drives a CPluginWrapper with real plug-in variants loaded into the test process and checks it
// from two sides: what the wrapper answers, and what the plug-in wrote into the trace that TraceOf
// reaches. Audio tests follow the order Load, SetSampleRate, SetBlockSize, Resume, ProcessBlock,
// since blocks stay silent until the wrapper is resumed. The idle list, the idle timer, the
// wrapper count and the prompt history are shared by the whole process, so a wrapper that outlived
// its test would disturb the counts in later ones. The fixture turns the virtual clock on before
// each test, which also undoes the one test that turns it off.
struct Wrapper : testing::Test {
  void SetUp() override { win::headless::UseVirtualClock(true); }
  // Stereo block buffers for `frames` frames, each channel filled with `value`.
  struct Block {
    // The pointers refer to the samples inside `data`, so they are taken in the body, after both
    // channels have their final storage. A copied Block would still point at the samples of the
    // original.
    Block(int channels, int frames, float value) : data(channels, std::vector<float>(frames, value)) {
      for (auto& channel : data) pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
  };
};

TEST_F(Wrapper, LoadsThroughMainOpensAndNamesTheProgramsWithoutAnAlert) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("gain").c_str()));
  AEffect* effect = EffectOf(wrapper);
  ASSERT_NE(effect, nullptr);
  // The wrapper's address sits in the effect itself, where code that is handed nothing but the
  // AEffect can find its host object.
  EXPECT_EQ(effect->resvd1, reinterpret_cast<VstIntPtr>(&wrapper));
  TestPluginTrace* trace = TraceOf(wrapper);
  // Stops the test before the three reads below could index entries that were not recorded.
  ASSERT_GE(trace->opcodeCount, 3);
  // effOpen, then effIdentify answered 'NvEf', so program 0 is selected.
  EXPECT_EQ(trace->opcodes[0], effOpen);
  EXPECT_EQ(trace->opcodes[1], effIdentify);
  EXPECT_EQ(trace->opcodes[2], effSetProgram);
  EXPECT_EQ(wrapper.GetUniqueID(), CCONST('P', 'g', 'G', 'n'));
  EXPECT_EQ(wrapper.GetNumParams(), 1);
  EXPECT_STREQ(wrapper.GetProgramName(0), "Unity");
  EXPECT_STREQ(wrapper.GetProgramName(2), "Silent");
  char text[64] = "junk";
  wrapper.GetParamName(0, text);
  EXPECT_STREQ(text, "Gain");
  // The plug-in has one parameter, so 5 is out of range. The buffer still holds "Gain" from the
  // call before; an empty result shows that the wrapper clears the text instead of leaving it
  // alone.
  wrapper.GetParamName(5, text);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(wrapper.HasProgramChunks());
  EXPECT_FALSE(wrapper.IsSynth());
  EXPECT_TRUE(CPluginWrapper::IdleTimerRunning());
  EXPECT_THAT(win::prompts::History(), testing::IsEmpty());
  EXPECT_TRUE(wrapper.Unload());
  // Unload answers whether there was an effect to unload, so repeating it is harmless and gives
  // false.
  EXPECT_FALSE(wrapper.Unload());
  EXPECT_EQ(wrapper.GetNumParams(), 0);
  // Unloaded, the wrapper stays listed until it is destroyed.
  EXPECT_EQ(CPluginWrapper::IdleListSize(), 1u);
}

TEST_F(Wrapper, FilesThatGiveNoEffectFailWithTheAlert) {
  std::string text = testsupport::WinRoot() + "/x.so";
  ASSERT_TRUE(testsupport::WriteFile(text, "not a library\n"));
  // Four ways to get no effect: an entry point that gives none, a file that is no library, a path
  // that does not exist, and a shared library that loads nothing usable as a plug-in.
  for (const std::string& path : {VariantPath("null_main"), text, testsupport::WinRoot() + "/missing.so",
                                  testsupport::BinDir() + "/libZanShared.so"}) {
    SCOPED_TRACE(path);
    // Cleared for each path, so that the single alert expected below belongs to this load alone.
    win::prompts::Reset();
    CPluginWrapper wrapper;
    EXPECT_FALSE(wrapper.Load(path.c_str()));
    auto shown = win::prompts::History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Alert");
    EXPECT_EQ(shown[0].text, "The plug-in failed to load.");
    EXPECT_EQ(wrapper.GetNumParams(), 0);
    // Both channel pointers are null although 16 frames are asked for: without an effect,
    // ProcessBlock has to return before it touches a channel.
    float* none[2] = {};
    wrapper.ProcessBlock(none, 16, nullptr);
    // A failed load does not enter the wrapper in the idle list, unlike the load with bad magic in
    // the next test, which returns true and is listed.
    EXPECT_EQ(CPluginWrapper::IdleListSize(), 0u);
  }
}

TEST_F(Wrapper, BadMagicLoadsTrueWithNoEffectAndNoAlert) {
  CPluginWrapper wrapper;
  // True does not mean that an effect is present. Callers that need one have to look further, for
  // example at the zero unique ID and parameter count below.
  EXPECT_TRUE(wrapper.Load(VariantPath("bad_magic").c_str()));
  EXPECT_THAT(win::prompts::History(), testing::IsEmpty());
  EXPECT_EQ(wrapper.GetNumParams(), 0);
  EXPECT_EQ(wrapper.GetUniqueID(), 0);
  EXPECT_FALSE(wrapper.Unload());
  EXPECT_EQ(CPluginWrapper::IdleListSize(), 1u);
}

TEST_F(Wrapper, SampleRatesOutsideTheRangeBecome44100) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("gain").c_str()));
  // Both limits, 15000 and 200000, are themselves accepted. A rate outside them is replaced, not
  // clamped: 14999 gives 44100 and not 15000. NAN compares false with everything, so a test for
  // "too low or too high" alone would let it pass.
  const struct {
    float given, expected;
  } cases[] = {{14999.0f, 44100.0f},   {200000.5f, 44100.0f}, {15000.0f, 15000.0f},
               {200000.0f, 200000.0f}, {48000.0f, 48000.0f},  {NAN, 44100.0f}};
  for (const auto& c : cases) {
    wrapper.SetSampleRate(c.given);
    // The same corrected rate has to show in three places: what the plug-in was told, the time
    // info, and the answer to the plug-in's own question.
    EXPECT_EQ(TraceOf(wrapper)->sampleRate, c.expected) << c.given;
    EXPECT_EQ(wrapper.GetTimeInfo()->sampleRate, c.expected);
    EXPECT_EQ(CPluginWrapper::AMCallback(EffectOf(wrapper), audioMasterGetSampleRate, 0, 0, nullptr, 0),
              static_cast<VstIntPtr>(c.expected));
  }
}

TEST_F(Wrapper, ChannelCountIsTheLargerSideAndAtLeastTwo) {
  const struct {
    const char* variant;
    // One set of channel pointers serves as input and output in place, so it needs the larger of
    // the two counts: 1 in and 6 out take 6 channels, 0 in and 2 out take 2.
    int channels, inputs, outputs;
  } cases[] = {{"many_outputs", 6, 1, 6}, {"instrument", 2, 0, 2}, {"gain", 2, 2, 2}};
  for (const auto& c : cases) {
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath(c.variant).c_str()));
    int out = 0;
    EXPECT_EQ(wrapper.GetNumChannels(&out), c.channels) << c.variant;
    EXPECT_EQ(out, c.channels);
    EXPECT_EQ(wrapper.GetNumInputs(), c.inputs);
    EXPECT_EQ(wrapper.GetNumOutputs(), c.outputs);
  }
}

TEST_F(Wrapper, ProcessesInPlaceAndDeliversAtMost1024EventsInOrder) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("gain").c_str()));
  wrapper.SetSampleRate(44100);
  wrapper.SetBlockSize(64);
  wrapper.Resume();
  wrapper.SetParameter(0, 0.5f);
  // One event more than fits. The values tell the events apart: event 1000 carries note 1000 & 127
  // = 104 at frame 1000 % 64 = 40. The checks below find events 0 to 1023 in order, so it is the
  // last one that is dropped.
  for (int i = 0; i < 1025; ++i) wrapper.QueueMidiEvent(0x90, i & 0x7F, 100, 0, i % 64);
  Block block(2, 64, 0.8f);
  wrapper.ProcessBlock(block.pointers.data(), 64, nullptr);
  EXPECT_FLOAT_EQ(block.data[0][10], 0.4f);
  EXPECT_FLOAT_EQ(block.data[1][63], 0.4f);
  TestPluginTrace* trace = TraceOf(wrapper);
  ASSERT_EQ(trace->eventCount, 1024);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(trace->eventTypes[i], kVstMidiType);
    ASSERT_EQ(trace->eventByteSizes[i], 32);
    ASSERT_EQ(trace->eventBytes[i][1], i & 0x7F);
    ASSERT_EQ(trace->eventDeltas[i], i % 64);
  }
  // The next block starts empty; a system-exclusive record carries its real size.
  char dump[] = {'\xF0', 1, 2, '\xF7'};
  wrapper.QueueSysExEvent(dump, 4);
  wrapper.ProcessBlock(block.pointers.data(), 64, nullptr);
  // The trace adds up over blocks: 1024 events from the first and one from this block, which is
  // therefore found at index 1024.
  ASSERT_EQ(trace->eventCount, 1025);
  EXPECT_EQ(trace->eventTypes[1024], kVstSysExType);
  EXPECT_EQ(trace->eventByteSizes[1024], static_cast<int>(sizeof(VstMidiSysexEvent)));
  EXPECT_EQ(trace->eventBlocks, 2);
  wrapper.ProcessBlock(block.pointers.data(), 64, nullptr);
  // The queue was empty for this third block, so the plug-in got no event call at all, not a call
  // with zero events.
  EXPECT_EQ(trace->eventBlocks, 2);
}

TEST_F(Wrapper, ProcessesFromInputsIntoOtherOutputsAndPassesTheInputsWhenItCannotProcess) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("gain").c_str()));
  wrapper.SetSampleRate(44100);
  wrapper.SetBlockSize(64);
  wrapper.Resume();
  wrapper.SetParameter(0, 0.5f);
  Block in(2, 64, 0.8f);
  // 7.0 is neither the input nor the expected 0.4, so an output sample that was not written would
  // stand out.
  Block out(2, 64, 7.0f);
  wrapper.ProcessBlockOutOfPlace(in.pointers.data(), out.pointers.data(), 64, nullptr);
  EXPECT_FLOAT_EQ(out.data[0][10], 0.4f);
  EXPECT_FLOAT_EQ(out.data[1][63], 0.4f);
  // The inputs belong to the caller and must come back unchanged, which rules out processing in
  // them and copying the result across.
  EXPECT_EQ(in.data, Block(2, 64, 0.8f).data);
  // Without a plug-in the outputs carry the inputs, as the channels do in place.
  ASSERT_TRUE(wrapper.Unload());
  wrapper.ProcessBlockOutOfPlace(in.pointers.data(), out.pointers.data(), 64, nullptr);
  EXPECT_EQ(out.data, in.data);
}

TEST_F(Wrapper, ProcessesOnlyWhileResumedAndTellsThePlugInASaneOrder) {
  // The strict plug-in counts every breach of the protocol by its host.
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("strict").c_str()));
  TestPluginTrace* trace = TraceOf(wrapper);
  wrapper.SetSampleRate(44100);
  // A size of 0 is not passed on. The count of 1 below stands for the 64 alone.
  wrapper.SetBlockSize(0);
  wrapper.SetBlockSize(64);
  EXPECT_EQ(wrapper.GetBlockSize(), 64);
  EXPECT_EQ(trace->Count(effSetBlockSize), 1);
  // Each step makes one change and then plays a block; a null change plays without one. The strict
  // plug-in passes 0.8 through, so a block comes back either as it was or as zeros.
  const struct {
    const char* step;
    bool (CPluginWrapper::*change)();
    bool heard;
  } steps[] = {
      {"before the first resume", nullptr, false},
      {"suspended before it was resumed", &CPluginWrapper::Suspend, false},
      {"resumed", &CPluginWrapper::Resume, true},
      {"resumed again", &CPluginWrapper::Resume, true},
      {"suspended", &CPluginWrapper::Suspend, false},
      {"suspended again", &CPluginWrapper::Suspend, false},
      {"resumed after a suspend", &CPluginWrapper::Resume, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    if (step.change) {
      // A change that is already in effect still answers true, though the plug-in is not told of
      // it.
      EXPECT_TRUE((wrapper.*step.change)());
    }
    Block block(2, 64, 0.8f);
    wrapper.ProcessBlock(block.pointers.data(), 64, nullptr);
    EXPECT_EQ(block.data, Block(2, 64, step.heard ? 0.8f : 0.0f).data);
  }
  // Seven steps give three calls: the first resume, the suspend after it, and the last resume. The
  // early suspend and the two repeats stop at the wrapper.
  EXPECT_EQ(trace->Count(effMainsChanged), 3);
  // The silent blocks above were thus silenced by the wrapper without reaching the plug-in, which
  // would have counted them here.
  EXPECT_EQ(trace->processWhileSuspended.load(), 0);
  EXPECT_EQ(trace->blockSizeBelowOne.load(), 0);
  EXPECT_EQ(trace->suspendWithoutResume.load(), 0);
  EXPECT_EQ(trace->resumeWhileResumed.load(), 0);
}

TEST_F(Wrapper, HostTimeAdvancesWhileThePositionStandsAndFlagsTransportChangesForOneBlock) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("gain").c_str()));
  wrapper.SetSampleRate(44100);
  wrapper.SetBlockSize(512);
  wrapper.Resume();
  Block block(2, 512, 0.0f);
  // In order: tempo, playing, position in quarter notes, time signature 3/8, nanoseconds. The
  // tempo of 0.5 is deliberately below the accepted minimum.
  HostTimeRecord record{0.5, 1, 4.0, 3, 8, 1000.0};
  wrapper.ProcessBlock(block.pointers.data(), 512, &record);
  // A reference into the trace, so each check below reads the time of the latest block without
  // fetching it again.
  const VstTimeInfo& seen = TraceOf(wrapper)->lastTime;
  EXPECT_EQ(seen.ppqPos, 4.0);
  EXPECT_TRUE(seen.flags & kVstTransportChanged);
  EXPECT_TRUE(seen.flags & kVstTransportPlaying);
  EXPECT_TRUE(seen.flags & kVstTimeSigValid);
  // The nanoseconds are handed over, as the value checked below shows, but are not flagged as
  // valid.
  EXPECT_FALSE(seen.flags & kVstNanosValid);
  EXPECT_EQ(seen.timeSigNumerator, 3);
  EXPECT_EQ(seen.nanoSeconds, 1000.0);
  // samplePos uses the tempo stored before this block: 120.
  EXPECT_DOUBLE_EQ(seen.samplePos, 44100.0 / 2.0 * 4.0);
  const double step = 512.0 / 44100.0 * 2.0;  // ~0.0232 quarter notes at 120 bpm
  // The record still says 4.0 while playing, so the wrapper moves the position on by itself, one
  // block at a time: about 4.0232, 4.0464 and 4.0697.
  for (int repeat = 1; repeat <= 3; ++repeat) {
    wrapper.ProcessBlock(block.pointers.data(), 512, &record);
    EXPECT_NEAR(seen.ppqPos, 4.0 + repeat * step, 1e-9) << repeat;
    EXPECT_FALSE(seen.flags & kVstTransportChanged);
  }
  // The corrected tempo is written back into the caller's record, so callers must pass one that
  // may be modified.
  EXPECT_EQ(record.tempo, 120.0);  // a tempo below 1 was replaced
  record.playing = 0;
  wrapper.ProcessBlock(block.pointers.data(), 512, &record);
  // Once stopped, the advance made up during playback is dropped and the record's own position
  // counts again.
  EXPECT_EQ(seen.ppqPos, 4.0);
  EXPECT_TRUE(seen.flags & kVstTransportChanged);
  EXPECT_FALSE(seen.flags & kVstTransportPlaying);
  wrapper.ProcessBlock(block.pointers.data(), 512, &record);
  EXPECT_FALSE(seen.flags & kVstTransportChanged);
}

TEST_F(Wrapper, AccumulatingPluginsGoThroughScratchAndOversizeBlocksAreSilenced) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  wrapper.SetSampleRate(44100);
  wrapper.SetBlockSize(64);
  wrapper.Resume();
  wrapper.SetParameter(0, 0.25f);
  // The buffer is twice the block size: the first call uses 64 frames and the second all 128.
  Block block(2, 128, 1.0f);
  wrapper.ProcessBlock(block.pointers.data(), 64, nullptr);
  // An accumulating plug-in adds to its output. Working directly on the block would give 1.0 +
  // 0.25 = 1.25; 0.25 shows that it added into cleared buffers of the wrapper's.
  EXPECT_FLOAT_EQ(block.data[0][0], 0.25f);
  EXPECT_FLOAT_EQ(block.data[1][63], 0.25f);
  // Frame 64 lies just past the 64 processed and must keep its value.
  EXPECT_FLOAT_EQ(block.data[1][64], 1.0f);
  EXPECT_EQ(TraceOf(wrapper)->accumulatingCalls, 1);
  // Longer than the prepared buffers: nothing reaches the plug-in, nothing is overrun.
  wrapper.ProcessBlock(block.pointers.data(), 128, nullptr);
  EXPECT_EQ(TraceOf(wrapper)->accumulatingCalls, 1);
  EXPECT_FLOAT_EQ(block.data[0][100], 0.0f);
}

TEST_F(Wrapper, BlockSizeChangesWaitForTheAudioThread) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  wrapper.SetSampleRate(44100);
  wrapper.SetBlockSize(256);
  wrapper.Resume();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  // From here to the join the test must not return early, because destroying a thread that is
  // still joinable terminates the process.
  std::thread audio([&] {
    Block block(2, 256, 1.0f);
    while (!stop) {
      wrapper.ProcessBlock(block.pointers.data(), 256, nullptr);
      ++blocks;
    }
  });
  // Each change frees and reallocates the scratch buffers the audio thread uses.
  for (int i = 0; i < 300; ++i) wrapper.SetBlockSize(i % 2 ? 256 : 512);
  // Blocks that met a change in progress were silent; count those after the changes.
  const int afterChanges = blocks;
  while (blocks < afterChanges + 10) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_GT(TraceOf(wrapper)->accumulatingCalls, 0);
}

TEST_F(Wrapper, ParametersLockedByTheirPluginOrUnchangedAreNotWritten) {
  CPluginWrapper wrapper;
  RecordingListener listener;
  // Set before Load, so that calls made by the plug-in while it loads would be heard too.
  wrapper.SetListener(nullptr, &listener);
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  EXPECT_TRUE(wrapper.IsParamSwitch(1));
  EXPECT_FALSE(wrapper.IsParamSwitch(0));
  EXPECT_FALSE(wrapper.IsParamSwitch(7));
  AEffect* effect = EffectOf(wrapper);
  EXPECT_EQ(CPluginWrapper::AMCallback(effect, audioMasterAutomate, 0, 0, nullptr, 1.0f), 0);
  EXPECT_THAT(listener.calls, ElementsAre("Automate 0 1.000000"));
  wrapper.SetParameter(0, 0.3f);
  EXPECT_FLOAT_EQ(wrapper.GetParameter(0), 0.3f);
  // A value above 1 is not reported to the listener as automation, and after it the next write no
  // longer gets through: 0.7 is refused and 0.3 stays.
  CPluginWrapper::AMCallback(effect, audioMasterAutomate, 0, 0, nullptr, 1.01f);
  EXPECT_EQ(listener.calls.size(), 1u);
  wrapper.SetParameter(0, 0.7f);
  EXPECT_FLOAT_EQ(wrapper.GetParameter(0), 0.3f);
  // Out of range or beyond the parameters: nothing.
  CPluginWrapper::AMCallback(effect, audioMasterAutomate, 2, 0, nullptr, 0.5f);
  EXPECT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(wrapper.GetParameter(9), 0.0f);
}

TEST_F(Wrapper, TheTimerIdlesEveryWrapperAndStopsWithTheLast) {
  RecordingListener first, second;
  // On the heap, so that the test decides when each wrapper ends and can watch the timer in
  // between.
  auto* a = new CPluginWrapper;
  auto* b = new CPluginWrapper;
  a->SetListener(nullptr, &first);
  b->SetListener(nullptr, &second);
  ASSERT_TRUE(a->Load(VariantPath("gain").c_str()));
  ASSERT_TRUE(b->Load(VariantPath("midi_effect").c_str()));
  EXPECT_TRUE(CPluginWrapper::WantsMidi());
  // A plug-in that asks for idle gets effIdle from every timer tick.
  CPluginWrapper::AMCallback(EffectOf(*a), audioMasterNeedIdle, 0, 0, nullptr, 0);
  win::PumpMessages(100);
  EXPECT_GE(first.applyCalls, 4);
  EXPECT_GE(second.applyCalls, 4);
  EXPECT_EQ(TraceOf(*a)->idleCalls, 1);  // it answered 0: no more effIdle
  EXPECT_EQ(CPluginWrapper::WrapperCount(), 2);
  // Release ends b: the count reaches 0 with the deletion of a alone, so b must be neither used
  // nor deleted after this.
  b->Release();
  EXPECT_TRUE(CPluginWrapper::IdleTimerRunning());
  int before = first.applyCalls;
  win::PumpMessages(60);
  EXPECT_GT(first.applyCalls, before);
  delete a;
  EXPECT_FALSE(CPluginWrapper::IdleTimerRunning());
  EXPECT_EQ(CPluginWrapper::WrapperCount(), 0);
}

TEST_F(Wrapper, APluginCallingIdleWhileOpeningDoesNotHoldTheLoad) {
  // Real clock, no other messages: the nested pump still ends.
  win::headless::UseVirtualClock(false);
  CPluginWrapper wrapper;
  RecordingListener listener;
  // The plug-in calls idle from inside Load; a listener set afterwards would miss it.
  wrapper.SetListener(nullptr, &listener);
  ASSERT_TRUE(wrapper.Load(VariantPath("idle_caller").c_str()));
  EXPECT_THAT(listener.calls, ElementsAre("Idle"));
  // From a thread other than the one that pumps, idle does nothing.
  std::thread([&] {
    EXPECT_EQ(CPluginWrapper::AMCallback(EffectOf(wrapper), audioMasterIdle, 0, 0, nullptr, 0), 0);
  }).join();
  EXPECT_EQ(listener.calls.size(), 1u);
}

}  // namespace
