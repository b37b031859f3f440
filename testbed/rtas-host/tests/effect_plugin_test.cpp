// The library's effect test plug-in driven through its exports as the RTAS host drives a
// copy: its types and their siblings, instances on the message server, the controls state
// on the direct and message paths, and two copies side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ControlValues.h"
#include "RtasHostDriver.h"
#include "effect_plugin.h"
#include "Word32.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

constexpr std::uint32_t kElck = FourCC("elck");
std::string EffectPlugInPath() { return testsupport::BinDir() + "/librtas_effect_plugin.so"; }

// A snapshot by value: call it again after each change. If the export is missing the record stays
// all zero.
EffectPluginStateRecord EffectState(const PluginCopy& copy) {
  EffectPluginStateRecord state{};
  if (auto proc = copy.Export<EffectPluginStateProc>("EffectPluginState")) proc(&state);
  return state;
}

SFicPlugInSpec SpecOf(std::uint32_t type) {
  SFicPlugInSpec spec{};
  // The fill gives the engine bytes a known value, so the comparison of whole records in the
  // sibling test notices a routine that touches them.
  std::memset(spec.engine, 0x5A, sizeof spec.engine);
  spec.manufacturerID = kEffectManufacturerID;
  spec.productID = kEffectProductID;
  spec.typeID = type;
  return spec;
}

// The engine and one copy of the plug-in, opened through the engine with both kinds
// selected.
class EffectPluginTest : public ::testing::Test {
 protected:
  // Stops before the copy is opened, so that a test can first set the engine's answers or look at
  // a copy that has no group yet.
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    ASSERT_TRUE(copy.Load(EffectPlugInPath())) << win::LastModuleErrorText();
    ASSERT_EQ(engine.RegisteredCopies(), 1);
  }
  // A failed ASSERT leaves this helper but not the test that called it. Kind 3 is selected before
  // kind 1, which puts the types of kind 3 first in the list.
  void Open() {
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
    ASSERT_EQ(copy.SelectType(1), 0);
  }
  // The answer is ignored because one test has already closed the copy itself.
  void TearDown() override { engine.CloseCopy(0); }
  // With the engine's message server offered.
  void OfferMessageServer() {
    engine.SetGestalt(FourCC("hsds"), 0, 0);
    engine.SetAnswer("FicIsAlive", 1);
  }
  // Answers 0 if the creation fails, and the test goes on. The plug-in refuses 0 as an instance
  // number, so later calls fail too instead of hitting another instance.
  std::int32_t New(std::uint32_t type = kStereoType) {
    std::int32_t index = 0;
    EXPECT_EQ(copy.NewProcess(type, &index), 0);
    return index;
  }
  std::int32_t Value(std::int32_t index, std::int32_t control, std::uint32_t type = kStereoType) {
    std::int32_t value = 0;
    EXPECT_EQ(copy.GetControlValue(type, index, control, &value), 0);
    return value;
  }
  // Selector 86 gives the engine's name id of one control, as 85 does for a whole instance. The
  // answer of the call is dropped, so a failure shows as id 0.
  std::intptr_t ControlNameID(std::int32_t index, std::int32_t control) {
    std::intptr_t id = 0;
    copy.Call(86, {static_cast<std::intptr_t>(kStereoType), index, control, reinterpret_cast<std::intptr_t>(&id)});
    return id;
  }

  Engine engine;
  PluginCopy copy;
};

}  // namespace

TEST_F(EffectPluginTest, ShowsItsTypesOnceTheHostSelectsTheirKinds) {
  // Opened step by step instead of through Open, to see the count after each kind: 0, then 3, then
  // 6.
  ASSERT_EQ(engine.OpenCopy(0), 0);
  std::int16_t count = -1;
  EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(copy.SelectType(3), 0);
  EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(copy.SelectType(1), 0);
  EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
  EXPECT_EQ(count, 6);

  // Types are listed in the order in which their kinds were selected, and the index counts from 1.
  // That is why the loop reads expected[index - 1] and why 7 is refused.
  const std::uint32_t expected[] = {kStereoType,      kMonoType,      kMonoToStereoType,
                                    kSuiteStereoType, kSuiteMonoType, kSuiteMonoToStereoType};
  for (std::int32_t index = 1; index <= 6; ++index) {
    std::uint32_t manufacturer = 0, product = 0, type = 0;
    ASSERT_EQ(copy.GetEffectTypeInfo(index, &manufacturer, &product, &type), 0) << index;
    EXPECT_EQ(manufacturer, kEffectManufacturerID);
    EXPECT_EQ(product, kEffectProductID);
    EXPECT_EQ(type, expected[index - 1]) << index;
  }
  std::uint32_t ids[3] = {};
  EXPECT_EQ(copy.GetEffectTypeInfo(7, &ids[0], &ids[1], &ids[2]), -7125);

  struct Names {
    std::uint32_t type;
    std::int32_t maximum;
    const char* name;
  };
  // Each answer is a name that fits the maximum. "Fixture Stereo" has 14 characters, so a limit of
  // 8 gives "Stereo"; "Mono/St" and "Fixture Mono" fill their limits of 7 and 12 exactly, so the
  // limit itself still counts as fitting. The type 0x3F3F3F3F gets the bare "Fixture", while
  // kUnknownType is refused.
  const Names names[] = {
      {kStereoType, 31, "Fixture Stereo"}, {kStereoType, 8, "Stereo"}, {kMonoToStereoType, 7, "Mono/St"},
      {0x3F3F3F3F, 31, "Fixture"},         {0x3F3F3F3F, 4, "Fxtr"},    {kSuiteMonoType, 12, "Fixture Mono"}};
  for (const Names& n : names) {
    std::string name;
    EXPECT_EQ(copy.GetTypeName(n.type, n.maximum, &name), 0);
    EXPECT_EQ(name, n.name) << n.maximum;
  }
  std::string name;
  EXPECT_EQ(copy.GetTypeName(kUnknownType, 31, &name), -7125);
  EXPECT_EQ(copy.GetManufacturerName(31, &name), 0);
  EXPECT_EQ(name, "Velmar");
  EXPECT_EQ(copy.GetManufacturerName(4, &name), 0);
  EXPECT_EQ(name, "Vlmr");
  // Selecting kind 1 after kind 3 has not changed the kind of the group.
  EXPECT_EQ(copy.GetGroupKind(), 3);
}

TEST_F(EffectPluginTest, AnswersLayoutsAndGestaltsPerType) {
  Open();
  struct Layout {
    std::uint32_t type;
    std::int16_t inputs;
    std::int16_t outputs;
    SFicPlugInStemFormats formats;
    std::int32_t kind;
    std::int32_t sideInput;
  };
  // In these rows a side with one channel has stem format 0 and a side with two has 1. A pair of
  // sibling types differs in its kind: 3 for the plain one, 1 for the suite one. The third number
  // of the formats is not compared.
  const Layout layouts[] = {{kStereoType, 2, 2, {1, 1, 0}, 3, 3},
                            {kMonoType, 1, 1, {0, 0, 0}, 3, 0},
                            {kMonoToStereoType, 1, 2, {0, 1, 0}, 3, 0},
                            {kSuiteStereoType, 2, 2, {1, 1, 0}, 1, 0},
                            {kSuiteMonoToStereoType, 1, 2, {0, 1, 0}, 1, 0}};
  for (const Layout& l : layouts) {
    std::int16_t inputs = 0, outputs = 0;
    EXPECT_EQ(copy.GetNumInputChannels(l.type, &inputs), 0);
    EXPECT_EQ(copy.GetNumOutputChannels(l.type, &outputs), 0);
    EXPECT_EQ(inputs, l.inputs);
    EXPECT_EQ(outputs, l.outputs);
    SFicPlugInStemFormats formats{};
    EXPECT_EQ(copy.GetStemFormats(l.type, &formats), 0);
    EXPECT_EQ(formats.input, l.formats.input);
    EXPECT_EQ(formats.output, l.formats.output);
    std::int32_t kind = 0;
    EXPECT_EQ(copy.GetTypeKind(l.type, &kind), 0);
    EXPECT_EQ(kind, l.kind);
    std::int32_t answer = 0;
    // Selector 5 is asked for every layout. Among these, kStereoType alone answers something other
    // than 0.
    EXPECT_EQ(copy.GetGroupGestalt(l.type, 5, &answer), 0);
    EXPECT_EQ(answer, l.sideInput);
  }
  struct Gestalt {
    std::uint32_t type;
    std::int32_t selector;
    std::int32_t in;
    std::int32_t result;
    std::int32_t answer;
  };
  // The in value is handed over in the variable that receives the answer. Selector 28 reads it as
  // its question: 'midi' gives 2 and 1 gives 0.
  const Gestalt gestalts[] = {
      {kStereoType, 7, 0, 0, 1},
      {kStereoType, 8, 0, 0, 1},
      {kStereoType, 41, 0, 0, 0},
      {kStereoType, 21, 0, 0, 4096},
      {kStereoType, 32, 0, 0, 6},
      {kStereoType, 29, 0, 0, 1},
      {kStereoType, 28, static_cast<std::int32_t>(FourCC("midi")), 0, 2},
      {kStereoType, 28, 1, 0, 0},
      {kMonoToStereoType, 41, 0, 0, 1},
      {kMonoToStereoType, 30, 0, 0, 1},
      {kMonoToStereoType, 38, 0, 0, 1},
      {kSuiteMonoToStereoType, 41, 0, 0, 1},
      {kSuiteMonoToStereoType, 30, 0, 0, 1},
      {kSuiteMonoToStereoType, 38, 0, 0, 0},
      {kUnknownType, 7, 0, -7125, 0},
  };
  for (const Gestalt& g : gestalts) {
    // One variable carries the question in and the answer out, so it has to be set again for every
    // row.
    std::int32_t answer = g.in;
    EXPECT_EQ(copy.GetGroupGestalt(g.type, g.selector, &answer), g.result) << g.selector;
    EXPECT_EQ(answer, g.answer) << g.selector;
  }
}

TEST_F(EffectPluginTest, FindsSiblingTypes) {
  Open();
  struct Case {
    const char* name;
    std::uint32_t from;
    // The call under test, wrapped so that both sibling routines can share one table.
    std::function<std::int32_t(SFicPlugInSpec*)> ask;
    std::int32_t result;
    std::uint32_t found;  // 0: the record stays as it was
  };
  // A pair of channel counts looks for a type with that layout: 1 and 2 asked from the stereo type
  // gives kMonoToStereoType. With -3 the last number is a kind instead, so -3 and 1 asked from the
  // mono type gives its sibling of kind 1. Six channels answer 0 and 2 to 1 answers -7055, and
  // both leave the record alone.
  const Case cases[] = {
      {"1 to 2", kStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemSpec(s, 1, 2); }, 0, kMonoToStereoType},
      {"1 to 1", kStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemSpec(s, 1, 1); }, 0, kMonoType},
      {"6 channels", kStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemSpec(s, 6, 6); }, 0, 0},
      {"2 to 1", kStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemSpec(s, 2, 1); }, -7055, 0},
      {"AudioSuite of mono", kMonoType, [&](SFicPlugInSpec* s) { return copy.CompareStemSpec(s, -3, 1); }, 0,
       kSuiteMonoType},
      {"RTAS of AudioSuite", kSuiteMonoToStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemSpec(s, -3, 3); },
       0, kMonoToStereoType},
      {"stem mono to stereo", kStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemFormats(s, 1, 0, 1, 1, 2); },
       0, kSuiteMonoToStereoType},
      {"stem of no type", kStereoType, [&](SFicPlugInSpec* s) { return copy.CompareStemFormats(s, 3, 1, 2, 0, 1); },
       -7055, 0},
  };
  for (const Case& c : cases) {
    SFicPlugInSpec spec = SpecOf(c.from);
    SFicPlugInSpec expected = spec;
    // The type is the one field that a routine may change, so the expected record is the one
    // passed in with at most a new typeID. Comparing whole records then catches any other write.
    if (c.found) expected.typeID = c.found;
    EXPECT_EQ(c.ask(&spec), c.result) << c.name;
    EXPECT_EQ(std::memcmp(&spec, &expected, sizeof spec), 0) << c.name;
  }
}

TEST_F(EffectPluginTest, InstancesAreNamedUnderTheBaseName) {
  OfferMessageServer();
  Open();
  const std::int32_t first = New();
  const std::int32_t second = New(kMonoType);
  // The second instance uses the server that the first one started.
  EXPECT_EQ(engine.CallCount("FicNewServer"), 1);
  std::intptr_t id = 0;
  copy.Call(85, {static_cast<std::intptr_t>(kStereoType), first, reinterpret_cast<std::intptr_t>(&id)});
  EXPECT_EQ(engine.NamePath(id), std::string(kEffectBaseName) + "/Inst0");
  copy.Call(85, {static_cast<std::intptr_t>(kMonoType), second, reinterpret_cast<std::intptr_t>(&id)});
  // The number in the name runs over all types: the only mono instance is Inst1 because a stereo
  // one came before it.
  EXPECT_EQ(engine.NamePath(id), std::string(kEffectBaseName) + "/Inst1");
  // Two instances with four controls each, and three listeners for every control, make 24.
  EXPECT_EQ(engine.Listeners().size(), 2u * 4u * 3u);
  EXPECT_EQ(EffectState(copy).processes, 2);
  EXPECT_EQ(EffectState(copy).lastSetUp.typeID, kMonoType);
  EXPECT_EQ(EffectState(copy).lastSetUp.processIndex, static_cast<std::uintptr_t>(second));

  // An index that was never given out is refused. The deletions that follow must still succeed.
  EXPECT_EQ(copy.DeleteProcess(kStereoType, first + 5), -7126);
  EXPECT_EQ(copy.DeleteProcess(kStereoType, first), 0);
  EXPECT_EQ(copy.DeleteProcess(kMonoType, second), 0);
  // After the last instance nothing may remain in the engine: neither objects nor reserved names.
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
  EXPECT_EQ(engine.NameMisuse(), 0);
}

TEST_F(EffectPluginTest, GivesTheGroupContextToEverySetUpRecord) {
  Open();
  // Set before the instance is made, since the record is read from its set-up. The value needs 40
  // bits, so cutting it to 32 on the way would show.
  ASSERT_EQ(copy.SetGroupContext(static_cast<std::intptr_t>(0x5566778899LL)), 0);
  const std::int32_t index = New(kMonoToStereoType);
  const SAdaptorSpecRecord record = EffectState(copy).lastSetUp;
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.productID, kEffectProductID);
  EXPECT_EQ(record.typeID, kMonoToStereoType);
  EXPECT_EQ(record.groupContext, 0x5566778899u);
  EXPECT_EQ(record.processIndex, static_cast<std::uintptr_t>(index));
}

TEST_F(EffectPluginTest, BypassesThroughItsMasterBypassControl) {
  Open();
  const std::int32_t index = New();
  std::int32_t control = 0;
  EXPECT_EQ(copy.GetMasterBypassControl(kStereoType, index, &control), 0);
  EXPECT_EQ(control, kBypassControl);
  std::uint8_t bypassed = 9;
  EXPECT_EQ(copy.GetBypassed(kStereoType, index, &bypassed), 0);
  EXPECT_EQ(bypassed, 0);
  EXPECT_EQ(copy.SetBypassed(kStereoType, index, true), 0);
  // Bypassing is nothing more than setting this control to its highest value. No message server is
  // offered here, so the new value can be read back at once.
  EXPECT_EQ(Value(index, kBypassControl), 0x7FFFFFFF);
  EXPECT_EQ(copy.GetBypassed(kStereoType, index, &bypassed), 0);
  EXPECT_EQ(bypassed, 1);
  EXPECT_EQ(copy.SetBypassed(kStereoType, index, false), 0);
  EXPECT_EQ(copy.GetBypassed(kStereoType, index, &bypassed), 0);
  EXPECT_EQ(bypassed, 0);
  EXPECT_EQ(copy.GetBypassed(kStereoType, index + 1, &bypassed), -7126);

  std::string text;
  // The value to format is passed in. The text describes kControlValueMax, whatever the control
  // holds at the moment.
  EXPECT_EQ(copy.GetControlValueString(kStereoType, index, kFrequencyControl, kControlValueMax, 31, &text), 0);
  EXPECT_EQ(text, "20.0 kHz");
  EXPECT_EQ(copy.GetCustomString(kStereoType, index, 5, &text), 0);
  EXPECT_EQ(text, kEffectCustomText);
  EventRecord event{};
  // The preset 7 shows that the routine wrote the 0: the key was not handled.
  std::uint8_t handled = 7;
  EXPECT_EQ(copy.ViewKeyDown(kStereoType, index, &event, &handled), 0);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(copy.ProcessEvent(kStereoType, index, &event), 0);
  EXPECT_EQ(copy.ProcessEvent(kStereoType, index + 1, &event), -7126);
}

TEST_F(EffectPluginTest, WritesTheControlsStateChunk) {
  Open();
  const std::int32_t index = New();
  // Gain and frequency sit at the ends of their ranges, and mode at 5 within -12 to 12, so the
  // saved values don't depend on the plug-in's defaults.
  ASSERT_EQ(copy.SetControlValue(kStereoType, index, kGainControl, kControlValueMin), 0);
  ASSERT_EQ(copy.SetControlValue(kStereoType, index, kFrequencyControl, kControlValueMax), 0);
  ASSERT_EQ(copy.SetControlValue(kStereoType, index, kModeControl, ControlValueFromInt(5, -12, 12)), 0);
  // Bypass is switched on, yet it has no entry among the expected bytes. The chunk holds the other
  // three controls.
  ASSERT_EQ(copy.SetBypassed(kStereoType, index, true), 0);

  std::int32_t count = 0;
  EXPECT_EQ(copy.GetNumChunks(kStereoType, index, &count), 0);
  EXPECT_EQ(count, 2);
  std::uint32_t id = 0;
  // Chunks are counted from 1: the controls state comes first, then the plug-in's own chunk.
  EXPECT_EQ(copy.GetChunkID(kStereoType, index, 1, &id), 0);
  EXPECT_EQ(id, kElck);
  EXPECT_EQ(copy.GetChunkID(kStereoType, index, 2, &id), 0);
  EXPECT_EQ(id, kExtraChunk);
  std::string name;
  EXPECT_EQ(copy.GetChunkName(kStereoType, index, kElck, &name), 0);
  EXPECT_EQ(name, "Complete Controls State");
  EXPECT_EQ(copy.GetChunkName(kStereoType, index, kExtraChunk, &name), 0);
  EXPECT_EQ(name, "Extra State");

  std::vector<std::uint8_t> chunk;
  ASSERT_EQ(copy.GetChunk(kStereoType, index, kElck, &chunk), 0);
  const std::vector<std::uint8_t> expected = {
      104, 0,   0,   0, 1, 0,    0,    0,    'm', 'l', 'e', 'V', 'f', 'e', 'x', 'F', 's', '2', 'x', 'F', 'k',
      'c', 'l', 'e', 0, 0, 0,    0,    0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0, 0, 0,    0,    0,    0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   'd', '_', 'g',
      'a', 'i', 'n', 0, 0, 0,    0,    0,    0,   0,   0,   0,   0,   'd', '_', 'f', 'r', 'e', 'q', 0,   0,
      0,   0,   0,   0, 0, 0x88, 0xD3, 0x40, 'l', '_', 'm', 'o', 'd', 'e', 0,   0,   0,   0,   0,   5,
  };
  EXPECT_EQ(chunk, expected);

  std::vector<std::uint8_t> extra;
  ASSERT_EQ(copy.GetChunk(kStereoType, index, kExtraChunk, &extra), 0);
  // A header of 56 bytes and 8 bytes of content. The chunk's id sits at offset 20 of the header.
  ASSERT_EQ(extra.size(), 64u);
  EXPECT_EQ(std::string(extra.begin() + 56, extra.end()), "FIXTURE!");
  EXPECT_EQ(Word32(extra, 20), kExtraChunk);
}

// No message server is offered, so SetChunk changes the controls itself and the new values can be
// read right after the call.
TEST_F(EffectPluginTest, RestoresTheControlsStateDirectly) {
  Open();
  const std::int32_t source = New();
  ASSERT_EQ(copy.SetControlValue(kStereoType, source, kFrequencyControl, kControlValueMax), 0);
  // Frequency and mode are moved so that the chunk differs from a new instance. Otherwise the
  // first comparison could not answer 0.
  ASSERT_EQ(copy.SetControlValue(kStereoType, source, kModeControl, ControlValueFromInt(-7, -12, 12)), 0);
  ASSERT_EQ(copy.SetBypassed(kStereoType, source, true), 0);
  std::vector<std::uint8_t> chunk;
  ASSERT_EQ(copy.GetChunk(kStereoType, source, kElck, &chunk), 0);

  const std::int32_t target = New();
  std::uint8_t equal = 9;
  EXPECT_EQ(copy.CompareChunk(kStereoType, target, &chunk, &equal), 0);
  EXPECT_EQ(equal, 0);
  EXPECT_EQ(copy.SetChunk(kStereoType, target, kElck, &chunk), 0);
  for (std::int32_t control : {kGainControl, kFrequencyControl, kModeControl})
    EXPECT_EQ(Value(target, control), Value(source, control)) << control;
  std::uint8_t bypassed = 1;
  copy.GetBypassed(kStereoType, target, &bypassed);
  // The source was bypassed when it was saved and the target stays active. Bypass also plays no
  // part in the comparison, which answers 1 below.
  EXPECT_EQ(bypassed, 0);
  EXPECT_EQ(copy.CompareChunk(kStereoType, target, &chunk, &equal), 0);
  EXPECT_EQ(equal, 1);

  // A chunk of another manufacturer is refused.
  std::vector<std::uint8_t> foreign = chunk;
  // The manufacturer stands at bytes 8 to 11 of the header.
  std::memcpy(foreign.data() + 8, "xxxx", 4);
  equal = 5;
  EXPECT_EQ(copy.CompareChunk(kStereoType, target, &foreign, &equal), -7157);
  // A refused comparison leaves the caller's variable as it was, so its result has to be looked at
  // first.
  EXPECT_EQ(equal, 5);
  const std::int32_t mode = Value(target, kModeControl);
  // The last byte belongs to the mode value. Changing it makes the chunk ask for another mode, so
  // a chunk that was applied in spite of the error would be noticed.
  foreign[foreign.size() - 1] = 1;
  EXPECT_EQ(copy.SetChunk(kStereoType, target, kElck, &foreign), -7157);
  EXPECT_EQ(Value(target, kModeControl), mode);
}

TEST_F(EffectPluginTest, RestoresTheControlsStateThroughTheHost) {
  OfferMessageServer();
  Open();
  const std::int32_t source = New();
  const std::int32_t target = New();
  // Values set while the server lives reach the process only through the host's echo.
  std::vector<std::uint8_t> chunk;
  ASSERT_EQ(copy.GetChunk(kStereoType, source, kElck, &chunk), 0);
  const std::int32_t mode = ControlValueFromInt(9, -12, 12);
  // Mode is the last entry and its value takes the last four bytes with the highest byte first.
  // Writing 9 to the fourth of them turns the saved mode into 9.
  const std::size_t modeAt = chunk.size() - 4;
  chunk[modeAt + 3] = 9;
  const std::int32_t before = Value(target, kModeControl);
  // Creating the instances may already have sent messages. Remembering the count lets the loop
  // below look at those of SetChunk alone.
  const std::size_t dispatched = engine.Dispatched().size();
  EXPECT_EQ(copy.SetChunk(kStereoType, target, kElck, &chunk), 0);
  // SetChunk answers 0 although nothing has changed yet: it has only sent the new values to the
  // host.
  EXPECT_EQ(Value(target, kModeControl), before);

  // Every saved control's value went out as a 'SETV' of its name; the bypass did not.
  std::vector<std::vector<std::uint8_t>> records = engine.Dispatched();
  std::vector<std::pair<std::uint32_t, std::int32_t>> sets;
  for (std::size_t i = dispatched; i < records.size(); ++i) {
    // The fields are read at fixed byte offsets: the name id of the target at 0, the command at 4,
    // the kind of value at 8 and the value itself at 38. Messages of other sorts are skipped.
    if (Word32(records[i], 4) != FourCC("SETV") || Word32(records[i], 8) != FourCC("CAVL")) continue;
    sets.emplace_back(Word32(records[i], 0), static_cast<std::int32_t>(Word32(records[i], 38)));
  }
  // Three messages for four controls, in the order gain, frequency, mode.
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].first, static_cast<std::uint32_t>(ControlNameID(target, kGainControl)));
  EXPECT_EQ(sets[1].first, static_cast<std::uint32_t>(ControlNameID(target, kFrequencyControl)));
  EXPECT_EQ(sets[2].first, static_cast<std::uint32_t>(ControlNameID(target, kModeControl)));
  EXPECT_EQ(sets[2].second, mode);

  // The host applies what it was sent.
  for (std::size_t i = 0; i < sets.size(); ++i)
    copy.Call(99, {static_cast<std::intptr_t>(kStereoType), target, static_cast<std::intptr_t>(i + 1), sets[i].second});
  // The loop above plays the host's part with selector 99. It pairs message i with control i + 1,
  // so it relies on the three saved controls being numbered 1 to 3 in the order of their messages.
  EXPECT_EQ(Value(target, kModeControl), mode);
  std::uint8_t equal = 0;
  EXPECT_EQ(copy.CompareChunk(kStereoType, target, &chunk, &equal), 0);
  EXPECT_EQ(equal, 1);
}

// Chunks from documents may be damaged; none of these may change a control.
TEST_F(EffectPluginTest, DamagedChunksChangeNothing) {
  Open();
  const std::int32_t source = New();
  // The saved mode differs from that of a new instance. If the good chunk matched the target
  // already, an unchanged control would prove nothing.
  ASSERT_EQ(copy.SetControlValue(kStereoType, source, kModeControl, ControlValueFromInt(4, -12, 12)), 0);
  std::vector<std::uint8_t> good;
  ASSERT_EQ(copy.GetChunk(kStereoType, source, kElck, &good), 0);
  const std::int32_t target = New();
  // Rewrites the size stored in the first four bytes. The buffer keeps its length, so the two
  // disagree.
  auto setSize = [](std::vector<std::uint8_t>& b, std::int32_t size) { std::memcpy(b.data(), &size, 4); };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Each case spoils one thing. The marker follows the 56-byte header, so a size of 59 ends one
  // byte before the marker does. The size of 75 is header, marker, an 8-byte tag and 7 of the 8
  // bytes of a double. Tags start at byte 60: clearing the 7 bytes after it leaves one character,
  // and the 'z' makes a tag that no control has.
  const Case cases[] = {
      {"no marker", [](std::vector<std::uint8_t>& b) { b[57] = 2; }},
      {"size 59", [&](std::vector<std::uint8_t>& b) { setSize(b, 59); }},
      {"size -1", [&](std::vector<std::uint8_t>& b) { setSize(b, -1); }},
      {"double cut short", [&](std::vector<std::uint8_t>& b) { setSize(b, 56 + 4 + 8 + 7); }},
      {"one-character tag", [](std::vector<std::uint8_t>& b) { std::memset(&b[61], 0, 7); }},
      {"unknown tag", [](std::vector<std::uint8_t>& b) { b[60] = 'z'; }},
  };
  const std::int32_t before[] = {Value(target, 1), Value(target, 2), Value(target, 3), Value(target, 4)};
  for (const Case& c : cases) {
    // Every case starts from a fresh copy of the good chunk, so damage doesn't add up from one
    // case to the next.
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    // Damage of this sort is answered with 0, unlike a foreign manufacturer, which gives -7157. A
    // caller can't tell from the result that nothing was restored.
    EXPECT_EQ(copy.SetChunk(kStereoType, target, kElck, &bytes), 0) << c.name;
    const std::int32_t after[] = {Value(target, 1), Value(target, 2), Value(target, 3), Value(target, 4)};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after))) << c.name;
    std::uint8_t equal = 0;
    EXPECT_EQ(copy.CompareChunk(kStereoType, target, &bytes, &equal), 0) << c.name;
    // A damaged chunk also compares as equal. The variable starts at 0, so the 1 was written by
    // the routine.
    EXPECT_EQ(equal, 1) << c.name;
  }
}

TEST_F(EffectPluginTest, AnswersErrorsForMissingTypesProcessesAndGroup) {
  std::int16_t count = 0;
  // The copy is loaded but not opened, so there is no group to ask, and that error comes before
  // any look at the type.
  EXPECT_EQ(copy.GetNumControls(kStereoType, 1, &count), -7003);
  Open();
  const std::int32_t index = New();
  EXPECT_EQ(copy.GetNumControls(kStereoType, index, &count), 0);
  // The count includes the bypass control, which the saved state leaves out.
  EXPECT_EQ(count, 4);
  // The type is looked up first: an unknown one gives -7125 even with a living index, and a known
  // one with a wrong index gives -7126.
  EXPECT_EQ(copy.GetNumControls(kUnknownType, index, &count), -7125);
  EXPECT_EQ(copy.GetNumControls(kStereoType, 0, &count), -7126);
  EXPECT_EQ(copy.Call(73, {static_cast<std::intptr_t>(kUnknownType), index, 1, 0}), 0);
  // The preset lets the check below see that the routine overwrote the number with 0.
  std::int32_t flags = 1, attributes = 0x47892354;
  EXPECT_EQ(copy.GetProcessInfo(&flags, &attributes, kStereoType, index), 0);
  EXPECT_EQ(attributes, 0);  // the DSP id of a process no DSP holds
  EXPECT_EQ(flags, 1);
  std::int32_t answer = 0;
  std::uint32_t value = 0;
  EXPECT_EQ(copy.QueryGroupFeature(21, &answer, 1, &value), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(value, 27u);
  // Closing takes the group away with an instance still alive. Later calls answer -7003, just as
  // before the copy was opened.
  engine.CloseCopy(0);
  EXPECT_EQ(copy.GetNumControls(kStereoType, index, &count), -7003);
}

// Two copies of the plug-in in one process keep their own groups.
TEST(EffectPluginCopies, KeepTheirOwnGroups) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  engine.Reset();
  // Loading the same library file twice gives one library with one set of globals. The second copy
  // therefore needs a file of its own.
  const std::filesystem::path second = std::filesystem::path(testsupport::WinRoot()) / "librtas_effect_plugin_copy.so";
  std::filesystem::copy_file(EffectPlugInPath(), second, std::filesystem::copy_options::overwrite_existing);
  PluginCopy a, b;
  ASSERT_TRUE(a.Load(EffectPlugInPath()));
  ASSERT_TRUE(b.Load(second.string())) << win::LastModuleErrorText();
  ASSERT_EQ(engine.RegisteredCopies(), 2);
  ASSERT_EQ(engine.OpenCopy(0), 0);
  ASSERT_EQ(engine.OpenCopy(1), 0);
  ASSERT_EQ(a.SelectType(3), 0);
  std::int16_t count = -1;
  // The kind was selected in the first copy. The second still shows no types, so the selection is
  // not shared.
  EXPECT_EQ(b.GetNumProcessTypes(&count), 0);
  EXPECT_EQ(count, 0);
  std::int32_t index = 0;
  ASSERT_EQ(a.NewProcess(kStereoType, &index), 0);
  // The second copy makes an instance although no kind was selected there. The shared variable now
  // holds its index, which is 1 again because each copy counts for itself.
  ASSERT_EQ(b.NewProcess(kStereoType, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(EffectState(a).processes, 1);
  EXPECT_EQ(EffectState(b).processes, 1);
  ASSERT_EQ(engine.CloseCopy(0), 0);
  EXPECT_EQ(a.GetNumProcessTypes(&count), -7003);
  // The second copy still answers after the first was closed, and its instance keeps its four
  // controls.
  EXPECT_EQ(b.GetNumProcessTypes(&count), 0);
  std::int16_t controls = 0;
  EXPECT_EQ(b.GetNumControls(kStereoType, 1, &controls), 0);
  EXPECT_EQ(controls, 4);
  EXPECT_EQ(engine.CloseCopy(1), 0);
}

// Routines take the engine's lock by the version-99 rule; idle work inside a routine leaves
// the lock and takes it again, and every routine ends with the lock as it found it.
TEST_F(EffectPluginTest, BracketsHostCallsWithTheEnginesLock) {
  Open();
  const std::int32_t index = New();
  ASSERT_EQ(engine.LockHandles(), 1);
  struct Case {
    const char* name;
    std::uint32_t selector;
    std::vector<std::intptr_t> slots;
    // How often the routine is expected to take the lock. The loop expects it to be left just as
    // often.
    std::int32_t enters;
  };
  const std::intptr_t type = kStereoType;
  std::int32_t value = 0;
  // A routine that takes the lock does so once. Idle shows 3: its own entry, and two more for the
  // times it left the lock and took it again. The rows with 0 run without the lock.
  const Case cases[] = {
      {"control value", 45, {type, index, 1, reinterpret_cast<std::intptr_t>(&value)}, 1},
      {"draw", 0, {type, index, 0}, 1},
      {"prepare for removal", 144, {type, index}, 0},
      {"render step", 105, {type, index, 0}, 0},
      {"group kind", 75, {}, 0},
      {"idle", 3, {type, index, 0}, 3},
  };
  for (const Case& c : cases) {
    // Opening the copy and making the instance may have used the lock already, so each case is
    // measured from the counts before its own call.
    const std::int32_t enters = engine.CallCount("lock.enter");
    const std::int32_t leaves = engine.CallCount("lock.leave");
    copy.Call(c.selector, c.slots);
    EXPECT_EQ(engine.CallCount("lock.enter") - enters, c.enters) << c.name;
    EXPECT_EQ(engine.CallCount("lock.leave") - leaves, c.enters) << c.name;
    // Equal counts alone would not show where the routine ended; the depth confirms that nothing
    // is held any more.
    EXPECT_EQ(engine.LockDepth(), 0) << c.name;
  }
  EXPECT_EQ(engine.LockMisuse(), 0);
}

TEST_F(EffectPluginTest, RunsWithoutLockingWhenTheLockServiceIsUnusable) {
  // Must come before Open, so that the group starts out with a lock service it can't use.
  engine.SetLockVersion(0);
  Open();
  const std::int32_t index = New();
  std::int32_t value = 0;
  EXPECT_EQ(copy.GetControlValue(kStereoType, index, kGainControl, &value), 0);
  // Idle is tried as well because it leaves and retakes the lock midway. With no lock in use it
  // must skip both steps.
  copy.Call(3, {static_cast<std::intptr_t>(kStereoType), index, 0});
  EXPECT_EQ(engine.LockHandles(), 0);
  EXPECT_EQ(engine.CallCount("lock.enter"), 0);
  EXPECT_EQ(engine.LockMisuse(), 0);
}

// An instance whose registration fails on the way goes again entirely, and a deletion the
// plug-in refuses leaves the server to the instances that live.
TEST_F(EffectPluginTest, AFailedRegistrationLeavesNothingAndABogusDeleteLeavesTheServer) {
  OfferMessageServer();
  Open();
  // The failure comes after registration has begun, so some of it has to be undone. The checks
  // below look for what might be left: the instance, engine objects and reserved names.
  engine.FailAfter("FicSDSReserveName", 2);
  std::int32_t index = 0;
  EXPECT_NE(copy.NewProcess(kStereoType, &index), 0);
  EXPECT_EQ(EffectState(copy).processes, 0);
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
  EXPECT_EQ(engine.NameMisuse(), 0);

  // The count of -1 turns the failure off again, so the next instance can be made.
  engine.FailAfter("FicSDSReserveName", -1);
  const std::int32_t live = New();
  // What the engine holds for the one living instance. The three refused deletions must not change
  // it.
  const std::int32_t objects = engine.LiveObjects();
  EXPECT_EQ(copy.DeleteProcess(kStereoType, live + 1), -7126);
  // The index is a living one but under another type. It is refused, since an instance is found by
  // its type and index together.
  EXPECT_EQ(copy.DeleteProcess(kMonoType, live), -7126);
  EXPECT_EQ(copy.DeleteProcess(kUnknownType, live), -7125);
  EXPECT_EQ(engine.LiveObjects(), objects);
  EXPECT_EQ(EffectState(copy).processes, 1);
  EXPECT_EQ(copy.DeleteProcess(kStereoType, live), 0);
  EXPECT_EQ(engine.LiveObjects(), 0);
}
