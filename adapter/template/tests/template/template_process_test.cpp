// The template's effect process on fields the test sets: the hosted plug-in, its host
// controls and the reports it sends back.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "CPluginControl.h"
#include "CEffectType.h"
#include "CPluginWrapper.h"
#include "CTemplateNoUIProcess.h"
#include "CTemplateNoUIProcessRTAS.h"
#include "ControlValues.h"
#include "ITemplateCustomUI.h"
#include "RtasHostDriver.h"
#include "support/TemplateFieldsForTests.h"
#include "support/WrapperTestSupport.h"
#include "win/testing/prompts.h"

namespace {

// Checks what a process presents to the host for its hosted plug-in: control list, names, value
// texts, pins and view reports. Construction loads the plug-in named by the path field, and
// Initialize then makes the controls from its current parameter values, so tests that need a
// certain start value set the parameter between the two. Control 1 is the bypass and parameter n
// is control n + 2. Changes flow back from the plug-in through the host callback to its control,
// and a recording editor shows what the process passes on.
constexpr std::int32_t kProcessGainControl = 2;
constexpr std::int32_t kProcessMuteControl = 3;

// Records what the process hands a custom editor.
class RecordingUI : public ITemplateCustomUI {
 public:
  RecordingUI() : ITemplateCustomUI(nullptr) {}
  void Open() override {}
  void Close() override {}
  void Draw() override {}
  // Keeps the calls in order, so a test can check a sequence of changes and not merely the last
  // value.
  std::int32_t OnControlValueChanged(std::int32_t control, std::int32_t value) override {
    changes.emplace_back(control, value);
    return 0;
  }
  void MouseDown(std::int32_t, std::int32_t) override {}
  void GetRect(std::int32_t*, std::int32_t*) override {}
  void SetRect(std::int32_t, std::int32_t) override {}
  void Idle() override {}
  std::int32_t HitTest(std::int32_t first, std::int32_t second, std::int32_t* control) override {
    hits.emplace_back(first, second);
    // The answer 9 differs from the 0 given without an editor, which tells the test who answered.
    if (control) *control = 9;
    return 0;
  }

  std::vector<std::pair<std::int32_t, std::int32_t>> changes;
  std::vector<std::pair<std::int32_t, std::int32_t>> hits;
};

// Returns the process before Initialize, leaving the caller free to set parameters that the
// controls will take as their defaults.
std::unique_ptr<CTemplateNoUIProcess> MakeProcess(const std::string& variant, int inputs = 2, int outputs = 2) {
  SetTemplateField(TemplateField::kPath, VariantPath(variant));
  return std::make_unique<CTemplateNoUIProcess>(inputs, outputs);
}

CPluginWrapper& Wrapper(CTemplateNoUIProcess& process) { return *static_cast<CPluginWrapper*>(process.GetWrapper()); }

std::string ControlName(CTemplateNoUIProcess& process, std::int32_t control, std::int32_t maximum) {
  char name[256] = {};
  process.GetControl(control)->GetNameOfLength(name, maximum, 0);
  return name;
}

// The text limit of 31 lies well below the buffer's 64 bytes, and the buffer starts zeroed, so the
// result is terminated even if nothing is written.
std::string ValueText(CTemplateNoUIProcess& process, std::int32_t control, std::int32_t value) {
  char text[64] = {};
  process.GetControlValueText(control, value, text, 31);
  return text;
}

std::int32_t Value(CTemplateNoUIProcess& process, std::int32_t control) {
  std::int32_t value = 0;
  EXPECT_EQ(process.GetControlValue(control, &value), 0);
  return value;
}

}  // namespace

TEST(TemplateProcess, LoadsThePlugInOfItsPathField) {
  auto process = MakeProcess("gain");
  EXPECT_EQ(process->GetChannelCount(), 2);
  for (int channel = 0; channel < 2; ++channel) {
    const float* buffer = process->GetChannelBuffer(channel);
    // Fatal, because the samples are read through this pointer next. The first and last frame of
    // the buffer must start silent.
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], 0.0f);
    EXPECT_EQ(buffer[CTemplateNoUIProcess::kChannelBufferFrames - 1], 0.0f);
  }
  // Channels are counted from 0, so 2 is the first index past a stereo process and gives null.
  EXPECT_EQ(process->GetChannelBuffer(2), nullptr);
  TestPluginTrace* trace = TraceOf(Wrapper(*process));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->sampleRate, 44100.0f);
  // Without the shared services the block size is 0 and the plug-in stays suspended.
  EXPECT_EQ(process->GetAppliedBlockSize(), 0);
  EXPECT_EQ(trace->Count(effMainsChanged), 0);
}

// The accumulating variant has a gain and a switch.
TEST(TemplateProcess, PresentsTheBypassAndOneControlPerParameter) {
  auto process = MakeProcess("accumulating");
  process->Initialize();
  std::int16_t count = 0;
  process->GetNumControls(&count);
  // The bypass plus the two parameters of this variant.
  ASSERT_EQ(count, 3);
  std::int32_t bypass = 0;
  process->GetMasterBypassControl(&bypass);
  EXPECT_EQ(bypass, 1);
  // A switch has 2 steps, the continuous gain 101. Names shrink to the room given: "0: Gain" has 7
  // characters, so at 5 the number prefix goes and "Gain" is left, and at 3 that is cut to "Gai".
  // The two parameter ids differ in their last letter.
  const struct {
    std::int32_t control;
    std::uint32_t id;
    std::int32_t steps;
    std::vector<std::pair<std::int32_t, std::string>> names;  // by maximum length
  } rows[] = {
      {1, FourCC("bypa"), 2, {{31, "Master Bypass"}, {8, "Mstr Byp"}, {4, "MBYP"}}},
      {kProcessGainControl, FourCC("kvlm"), 101, {{31, "0: Gain"}, {5, "Gain"}, {3, "Gai"}}},
      {kProcessMuteControl, FourCC("kvln"), 2, {{31, "1: Mute"}, {5, "Mute"}, {3, "Mut"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.control);
    std::uint32_t id = 0;
    EXPECT_EQ(process->GetControlID(row.control, &id), 0);
    EXPECT_EQ(id, row.id);
    std::int32_t steps = 0;
    process->GetControlNumSteps(row.control, &steps);
    EXPECT_EQ(steps, row.steps);
    for (const auto& [maximum, name] : row.names) EXPECT_EQ(ControlName(*process, row.control, maximum), name);
  }
  // Defaults are the plug-in's values when the controls are made: gain 1, mute off.
  std::int32_t value = 0;
  process->GetControlDefaultValue(kProcessGainControl, &value);
  EXPECT_EQ(value, ControlValueFromDouble(1.0, 0.0, 1.0));
  process->GetControlDefaultValue(1, &value);
  EXPECT_EQ(value, ControlValueFromInt(0, 0, 1));
  process->GetControlDefaultValue(kProcessMuteControl, &value);
  EXPECT_EQ(value, ControlValueFromInt(0, 0, 1));
}

TEST(TemplateProcess, SwitchControlsStartOnOnlyFromAWholeOne) {
  const struct {
    float mute;
    std::int32_t on;
  } rows[] = {{0.99f, 0}, {1.0f, 1}, {0.0f, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mute);
    auto process = MakeProcess("accumulating");
    // Has to come before Initialize, which takes the parameter's value as the control's default.
    // At 0.99 the switch is still off: the value is not rounded.
    process->GetWrapper()->SetParameter(1, row.mute);
    process->Initialize();
    std::int32_t value = -1;
    process->GetControlDefaultValue(kProcessMuteControl, &value);
    EXPECT_EQ(value, ControlValueFromInt(row.on, 0, 1));
  }
}

TEST(TemplateProcess, ValueTextIsThePlugInsOwnWhileTheValuesAgree) {
  auto process = MakeProcess("gain");
  process->GetWrapper()->SetParameter(0, 0.5f);
  process->Initialize();
  char display[64] = {};
  process->GetWrapper()->GetParamDisplay(0, display);
  // An empty display would let the comparisons below pass without any text having been produced.
  ASSERT_NE(std::string(display), "");
  EXPECT_EQ(ValueText(*process, kProcessGainControl, ControlValueFromDouble(0.5, 0.0, 1.0)), display);
  // 0.504 is close enough to the plug-in's 0.5 to get the plug-in's own text. Once the plug-in
  // stands at 0.51, asking about 0.5 gives the process's percentage instead.
  EXPECT_EQ(ValueText(*process, kProcessGainControl, ControlValueFromDouble(0.504, 0.0, 1.0)), display);
  process->GetWrapper()->SetParameter(0, 0.51f);
  EXPECT_EQ(ValueText(*process, kProcessGainControl, ControlValueFromDouble(0.5, 0.0, 1.0)), "50%");
  // The percentage is cut and not rounded: 0.257 gives 25%, where rounding would give 26%.
  EXPECT_EQ(ValueText(*process, kProcessGainControl, ControlValueFromDouble(0.257, 0.0, 1.0)), "25%");
}

TEST(TemplateProcess, PlugInAutomationSetsTheParametersControl) {
  auto process = MakeProcess("gain");
  process->Initialize();
  AEffect* effect = EffectOf(Wrapper(*process));
  ASSERT_NE(effect, nullptr);
  // Enters where a real plug-in would, through the host callback with its AEffect, so finding the
  // process from the effect is tested along with the control.
  CPluginWrapper::AMCallback(effect, audioMasterAutomate, 0, 0, nullptr, 0.25f);
  EXPECT_EQ(Value(*process, kProcessGainControl), ControlValueFromDouble(0.25, 0.0, 1.0));
  // The gain variant has one parameter: an index past it reaches no control.
  std::int16_t count = 0;
  process->GetNumControls(&count);
  ASSERT_EQ(count, 2);
  std::int32_t bypass = Value(*process, 1);
  CPluginWrapper::AMCallback(effect, audioMasterAutomate, 1, 0, nullptr, 1.0f);
  // Index -1 matters because parameter n belongs to control n + 2: without a range check it would
  // land on control 1, the bypass. The value 1.0 differs from the bypass's off state, so such a
  // slip would show.
  CPluginWrapper::AMCallback(effect, audioMasterAutomate, -1, 0, nullptr, 1.0f);
  EXPECT_EQ(Value(*process, 1), bypass);
  EXPECT_EQ(Value(*process, kProcessGainControl), ControlValueFromDouble(0.25, 0.0, 1.0));
}

TEST(TemplateProcess, BypassToggleSwitchesOnThenOff) {
  auto process = MakeProcess("gain");
  process->Initialize();
  auto* ui = new RecordingUI;
  // Set after Initialize, so the recording starts with the toggle and holds nothing from the
  // making of the controls.
  process->SetCustomUI(ui);
  process->ToggleBypass(0);
  // A single call makes both changes, on first and then off, and each is reported to the editor.
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{1, ControlValueFromInt(1, 0, 1)},
                                                                       {1, ControlValueFromInt(0, 0, 1)}};
  EXPECT_EQ(ui->changes, expected);
}

TEST(TemplateProcess, HitTestsGoToTheCustomEditor) {
  auto process = MakeProcess("gain");
  process->Initialize();
  // Starts at -1 so that the 0 reported without an editor has to be written by the call.
  std::int32_t control = -1;
  EXPECT_EQ(process->HitTestView(Point{3, -4}, &control), 0);
  EXPECT_EQ(control, 0);
  auto* ui = new RecordingUI;
  process->SetCustomUI(ui);
  EXPECT_EQ(process->HitTestView(Point{3, -4}, &control), 0);
  EXPECT_EQ(control, 9);
  // Two unequal numbers, one of them negative, would reveal swapped coordinates or a lost sign.
  EXPECT_EQ(ui->hits, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, -4}}));
}

TEST(TemplateProcess, PinsFollowTheLayout) {
  // Pins are counted from 0, so pin 1 is the second channel. A mono side leaves it unconnected,
  // and inputs and outputs are judged separately: with one in and two out it is connected on the
  // output only.
  const struct {
    int inputs, outputs;
    bool output;
    int pin;
    bool connected;
  } rows[] = {
      {2, 2, false, 1, true},  {2, 2, true, 1, true}, {1, 1, false, 1, false}, {1, 1, true, 1, false},
      {1, 2, false, 1, false}, {1, 2, true, 1, true}, {1, 1, false, 0, true},  {1, 1, true, 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.inputs << "/" << row.outputs << " output " << row.output << " pin "
                                    << row.pin);
    auto process = MakeProcess("gain", row.inputs, row.outputs);
    EXPECT_EQ(process->IsPinConnected(row.output, row.pin), row.connected);
  }
}

// Made for two in and two out by a type of one input and two outputs: the layout decides
// until the host has the adaptor, then the stem formats it was described with.
TEST(TemplateProcess, PinsFollowTheStemFormatsOnceTheHostHasTheAdaptor) {
  // The engine and the type are declared before the process and so outlive it; the process keeps
  // using the type it was given by address.
  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  CEffectType type(FourCC("tpin"), FourCC("tprd"), CEffectType::kRealTimeKind, 0);
  // One input against the two the process is made with, so the layout and the stem formats
  // disagree on input pin 1 alone. That is the one row whose answer changes.
  type.DefineChannels(1, 2);
  SetTemplateField(TemplateField::kPath, VariantPath("gain"));
  CTemplateNoUIProcessRTAS process(2, 2);
  process.SetProcessType(&type);
  process.Initialize();
  const struct {
    bool output;
    int pin;
    bool before, after;
  } rows[] = {{false, 0, true, true}, {false, 1, true, false}, {true, 0, true, true}, {true, 1, true, true}};
  for (const auto& row : rows)
    EXPECT_EQ(process.IsPinConnected(row.output, row.pin), row.before) << row.output << " " << row.pin;
  process.CreateAdaptorPlugIn(SAdaptorSpecRecord{});
  ASSERT_NE(process.GetAdaptorPlugIn(), nullptr);
  for (const auto& row : rows)
    EXPECT_EQ(process.IsPinConnected(row.output, row.pin), row.after) << row.output << " " << row.pin;
  // Gives up the adaptor, after which the layout decides again and input pin 1 counts as
  // connected.
  process.Uninitialize();
  EXPECT_TRUE(process.IsPinConnected(false, 1));
}

TEST(TemplateProcess, ResizeAsksTheHostToReadTheViewAgain) {
  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  auto process = MakeProcess("gain");
  process->Initialize();
  process->ResizeEditor(300, 200);
  std::vector<std::vector<std::uint8_t>> records = engine.Dispatched();
  // One resize makes exactly one record. The size is fixed before the fields are read, which keeps
  // the offsets below within bounds.
  ASSERT_EQ(records.size(), 1u);
  const std::vector<std::uint8_t>& record = records[0];
  ASSERT_EQ(record.size(), 38u);
  // Reads a little-endian 32-bit word at a byte offset. The top byte is widened to unsigned first,
  // because shifting it by 24 as an int could run into the sign bit.
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(record[at] | record[at + 1] << 8 | record[at + 2] << 16 |
                                      static_cast<std::uint32_t>(record[at + 3]) << 24);
  };
  EXPECT_EQ(word(4), FourCC("SETV"));
  EXPECT_EQ(word(8), FourCC("WNRS"));
  EXPECT_EQ(word(12), FourCC("DGDN"));
  EXPECT_EQ(word(16), FourCC("Proc"));
  EXPECT_EQ(word(0), word(20));
}

TEST(TemplateProcess, WithoutItsPlugInOnlyTheBypassIsPresented) {
  // The path names no plug-in file, so loading fails; the process must still initialize and keep
  // its two channels.
  SetTemplateField(TemplateField::kPath, testsupport::WinRoot() + "/missing.so");
  CTemplateNoUIProcess process(2, 2);
  process.Initialize();
  std::int16_t count = 0;
  process.GetNumControls(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(process.GetChannelCount(), 2);
  // Reports for parameters it does not have change nothing.
  std::int32_t bypass = Value(process, 1);
  // These reports name parameter 0, which would belong to control 2. With the bypass as the only
  // control, they have to be ignored and not fall on it.
  process.Automate(0, 0.5f);
  process.EditGesture(0, 1);
  process.EditGesture(0, 0);
  EXPECT_EQ(Value(process, 1), bypass);
}
