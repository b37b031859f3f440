// The effect process: what it copies from its type, bypass through the master bypass
// control, side input, custom strings, keys, and the saved control count.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "support/PascalText.h"
#include "ControlValues.h"
#include "LibraryHostState.h"
#include "LibraryUtilities.h"
#include "support/ErrorCode.h"
#include "support/TestEffect.h"
#include "win/testing/clock.h"

namespace {

// A view that draws nothing and only reports a preset answer to key presses, so a test decides
// whether a key counts as handled.
class KeyView : public CProcessView {
 public:
  // Written to the handled byte on each key press: 1 takes the key, and 0 leaves it to the
  // process.
  std::uint8_t answer = 0;
  void NotificationA() override {}
  void NotificationB() override {}
  void SetPort(OpaqueGrafPtr*) override {}
  const Rect* GetRect() override { return nullptr; }
  void KeyDown(EventRecord*, std::uint8_t* handled) override { *handled = answer; }
  void MouseDown(EventRecord*) override {}
  void Draw(Rect*) override {}
};

// Sets up a stereo type whose side input is enabled by gestalt 5. The set-up is complete before
// New can be called, because a process takes its layout from its type.
struct StereoEffectTypeFixture {
  StereoEffectTypeFixture() {
    type.DefineStemFormats(1, 1, 0);
    type.AddGestalt(5);
    type.SetProcessFactory(&MakeTestEffectProcess);
  }
  // The processes are released here, while the type is still whole, since members are destroyed
  // only after this body has run.
  ~StereoEffectTypeFixture() { type.ReleaseProcesses(); }
  // Gives null if the type could not make a process. The unchecked cast relies on the factory set
  // above, which makes only TestEffectProcess objects. The type keeps hold of the process, so
  // callers must not delete it.
  TestEffectProcess* New() {
    std::int32_t index = 0;
    if (type.NewProcess(&index) != 0) return nullptr;
    return static_cast<TestEffectProcess*>(type.FindProcessByIndex(index));
  }
  CEffectTypeRTAS type{FourCC("ster"), FourCC("Prod"), 4096};
};

}  // namespace

TEST(EffectProcess, CopiesItsLayoutFromItsType) {
  StereoEffectTypeFixture fixture;
  TestEffectProcess* process = fixture.New();
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->GetNumInputs(), 2);
  EXPECT_EQ(process->GetNumOutputs(), 2);
  EXPECT_EQ(process->GetInputStemFormat(), 2);
  EXPECT_EQ(process->GetOutputStemFormat(), 2);
  EXPECT_EQ(process->GetTypeKind(), 3);
  // The index is fixed by the layout, one past the two inputs. The channel depends on the
  // connection: -42 while unconnected and 3 - 1 = 2 once connected.
  EXPECT_EQ(process->GetSideInputIndex(), 3);
  EXPECT_EQ(process->GetSideInputChannel(), -42);
  process->SideInputConnected();
  EXPECT_EQ(process->GetSideInputChannel(), 2);
  process->SideInputDisconnected();
  EXPECT_EQ(process->GetSideInputChannel(), -42);
  EXPECT_EQ(process->GetTag(), -1);
  process->SetTag(12);
  EXPECT_EQ(process->GetTag(), 12);

  // Without a supported side input the index is 0.
  fixture.type.RemoveGestalt(5);
  // A new process is needed to see the change, as the layout is taken over when the process is
  // made.
  TestEffectProcess* second = fixture.New();
  EXPECT_EQ(second->GetSideInputIndex(), 0);
}

TEST(EffectProcess, BypassGoesThroughTheMasterBypassControl) {
  StereoEffectTypeFixture fixture;
  TestEffectProcess* process = fixture.New();
  std::int32_t control = 0;
  EXPECT_EQ(process->GetMasterBypassControl(&control), 0);
  EXPECT_EQ(control, TestEffectProcess::kBypass);
  // The 9 is neither answer, so it shows that the query really writes its result.
  std::uint8_t bypassed = 9;
  EXPECT_EQ(process->SetBypassed(0, 1), 0);
  // Switching bypass on sends the largest 32-bit value and switching it off the smallest. The
  // smallest is written as a subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(process->Value(TestEffectProcess::kBypass), 0x7FFFFFFF);
  EXPECT_EQ(process->GetBypassed(0, &bypassed), 0);
  EXPECT_EQ(bypassed, 1);
  EXPECT_EQ(process->SetBypassed(0, 0), 0);
  EXPECT_EQ(process->Value(TestEffectProcess::kBypass), -2147483647 - 1);
  EXPECT_EQ(process->GetBypassed(0, &bypassed), 0);
  EXPECT_EQ(bypassed, 0);
  // Any value of 0 or more is bypassed.
  for (std::int32_t value : {0, 1, 0x40000000}) {
    ASSERT_EQ(process->SetControlValue(TestEffectProcess::kBypass, value), 0);
    EXPECT_EQ(process->GetBypassed(0, &bypassed), 0);
    EXPECT_EQ(bypassed, 1) << value;
  }
  ASSERT_EQ(process->SetControlValue(TestEffectProcess::kBypass, -1), 0);
  EXPECT_EQ(process->GetBypassed(0, &bypassed), 0);
  EXPECT_EQ(bypassed, 0);

  // Without a master bypass control nothing is sent and nothing is bypassed.
  TestEffectProcess bare(false);
  EXPECT_EQ(bare.SetBypassed(0, 1), 0);
  bypassed = 7;
  EXPECT_EQ(bare.GetBypassed(0, &bypassed), 0);
  EXPECT_EQ(bypassed, 0);
}

TEST(EffectProcess, OnlyADiscreteControlWithAnIdIsLeftOutOfTheControlsState) {
  TestEffectProcess process;
  // This becomes control 5, after the four the process starts with. It is discrete but has id 0,
  // so there is no id by which to exclude it.
  process.AddControl(new CPluginControl_Discrete(0, "No Id", 0, 3, 0, 0));
  struct Case {
    std::int32_t control;
    bool excluded;
  };
  // Gain has an id but is not discrete, 5 is discrete without an id, and 0 and 99 match no
  // control.
  const Case cases[] = {{TestEffectProcess::kBypass, true},
                        {TestEffectProcess::kMode, true},
                        {TestEffectProcess::kGain, false},
                        {5, false},
                        {0, false},
                        {99, false}};
  for (const Case& c : cases) {
    // The result tells whether the control was left out of the state. The number is stored either
    // way, even for 99, which names nothing.
    EXPECT_EQ(process.SetMasterBypassControl(c.control), c.excluded) << c.control;
    std::int32_t stored = -1;
    process.GetMasterBypassControl(&stored);
    EXPECT_EQ(stored, c.control);
  }
}

// Excluded ids that match no control, or the same control twice, leave the count of saved
// controls right.
TEST(EffectProcess, CountsTheControlsTheStateReallyHolds) {
  TestEffectProcess process;
  process.ExcludeFromControlsState(FourCC("none"));
  process.ExcludeFromControlsState(FourCC("zzzz"));
  process.ExcludeFromControlsState(FourCC("byps"));
  process.Initialize();
  // Four controls less the bypass make 3. Subtracting one for every excluded id would come out too
  // low, as two ids match nothing and one names a control already left out.
  EXPECT_EQ(process.GetSavedControlCount(), 3);
  process.Uninitialize();

  TestEffectProcess onlyBypass(false);
  onlyBypass.AddControl(new CPluginControl_OnOff(FourCC("byps"), "Bypass", 0, 0, nullptr, nullptr));
  onlyBypass.SetMasterBypassControl(1);
  onlyBypass.Initialize();
  // The only control is the bypass itself, so nothing is left to save.
  EXPECT_EQ(onlyBypass.GetSavedControlCount(), 0);
  onlyBypass.Uninitialize();
}

TEST(EffectProcess, AnswersTheLastCustomStringOfAKey) {
  TestEffectProcess process;
  std::uint8_t text[256] = {3, 'o', 'l', 'd'};
  // An unknown key answers 0 and leaves the text alone, so the caller cannot tell from the code
  // that no string was found.
  EXPECT_EQ(process.GetCustomString(5, text), 0);
  EXPECT_EQ(PascalText(text), "old");
  process.AddCustomString(5, "first");
  process.AddCustomString(6, "other");
  // A second string for key 5 is added after one for key 6, so the search has to match keys and
  // not just take the newest entry.
  process.AddCustomString(5, "second");
  EXPECT_EQ(process.GetCustomString(5, text), 0);
  EXPECT_EQ(PascalText(text), "second");
  process.AddCustomString(7, std::string(300, 'x').c_str());
  EXPECT_EQ(process.GetCustomString(7, text), 0);
  EXPECT_EQ(text[0], 255);
}

TEST(EffectProcess, OffersKeysToItsViewFirst) {
  TestEffectProcess process;
  std::uint8_t handled = 9;
  EXPECT_EQ(process.ViewKeyDown(nullptr, &handled), 0);
  // Without a view, the process's own handler takes the key and reports it handled.
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(process.keyDowns, 1);
  auto* view = new KeyView;
  // The view is handed to the process; the test never deletes it.
  process.SetView(view);
  view->answer = 1;
  EXPECT_EQ(process.ViewKeyDown(nullptr, &handled), 0);
  EXPECT_EQ(handled, 1);
  // The count stays at 1 because the view took the key. Once the view answers 0, the process gets
  // it and the count becomes 2.
  EXPECT_EQ(process.keyDowns, 1);
  view->answer = 0;
  EXPECT_EQ(process.ViewKeyDown(nullptr, &handled), 0);
  EXPECT_EQ(process.keyDowns, 2);
}

TEST(EffectProcess, HasNoBaseNameWithoutAnEffectGroup) {
  TestEffectProcess process;
  std::uint8_t name[256] = {3, 'o', 'l', 'd'};
  EXPECT_EQ(process.GetBaseName(name), 0);
  // The old name is replaced by an empty one, so a caller never shows leftover text.
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(process.ReservedQuery(), 0);
  EXPECT_EQ(process.ProcessRequest(nullptr), 0);
}

TEST(EffectProcess, SinglePrecisionControlValues) {
  struct Case {
    float x;
    float minimum;
    float maximum;
    std::int32_t value;
  };
  // Values outside the range are clamped to its ends, so 2.0 gives the maximum. A NaN gives the
  // minimum, as does a range of no width, such as 3 to 3, where scaling would divide by zero.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, kControlValueMin},
      {1.0f, 0.0f, 1.0f, kControlValueMax},
      {2.0f, 0.0f, 1.0f, kControlValueMax},
      {-20.0f, -10.0f, 10.0f, kControlValueMin},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, kControlValueMin},
      {0.5f, 3.0f, 3.0f, kControlValueMin},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlValueFromFloat(c.x, c.minimum, c.maximum), c.value) << c.x;
  EXPECT_EQ(ControlValueToFloat(kControlValueMax, -10.0f, 10.0f), 10.0f);
  EXPECT_EQ(ControlValueToFloat(kControlValueMin, -10.0f, 10.0f), -10.0f);
  EXPECT_EQ(ControlValueToUnitFloat(kControlValueMin), 0.0f);
  EXPECT_EQ(ControlValueFromUnitFloat(1.0f), kControlValueMax);
  // Only a near match is asked for, as a float cannot hold every 32-bit control value exactly.
  EXPECT_NEAR(ControlValueToUnitFloat(ControlValueFromUnitFloat(0.25f)), 0.25f, 1e-6f);
}

TEST(EffectProcess, TickCountFollowsThePlatformClock) {
  win::headless::UseVirtualClock(true);
  // The clock starts 16 ms before the 32-bit count wraps. Adding 0x20 gives 0x100000010, of which
  // 0x10 remains. Unsigned subtraction of the two readings still gives the right 0x20.
  win::headless::SetVirtualTime(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCountMs(), 0xFFFFFFF0u);
  win::headless::AdvanceClock(0x20);
  EXPECT_EQ(GetTickCountMs(), 0x10u);
  EXPECT_EQ(GetProcessManager(), nullptr);
}
