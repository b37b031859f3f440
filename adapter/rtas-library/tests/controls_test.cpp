/*
 * Checks the plug-in controls from the bottom up: the conversions between real or whole values and
 * the 32-bit control value, then the linear, discrete and on/off controls built on them, and last
 * the list that owns controls. Control values run from kControlValueMin to kControlValueMax with 0
 * in the middle, which is why many expectations are 0. Text buffers are filled with 'z' before
 * most calls so that a missing terminator shows. Bad text throws in the continuous controls, while
 * the discrete ones fall back to a value in range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CDAEError.h"
#include "CPluginControl_Linear.h"
#include "CPluginControl_OnOff.h"
#include "ControlList.h"
#include "ControlValues.h"
#include "host_abi.h"
#include "support/ErrorCode.h"

namespace {

// Each entry pairs a prefix with its factor. The controls take the table as a begin and an end
// pointer, so the end must follow the entry count.
const SUnitPrefix kPrefixes[] = {{"", 1.0}, {"k", 1000.0}};

class FrequencyControl : public CPluginControl_Linear {
 public:
  // CPluginControl_Continuous is a virtual base, so this most derived class must construct it
  // itself, and the arguments it shares with CPluginControl_Linear have to be kept equal in both
  // calls.
  FrequencyControl(double minimum, double maximum)
      : CPluginControl_Continuous(FourCC("freq"), "Frequency\nFreq\nF", minimum, maximum, 1000.0, 0, kPrefixes,
                                  kPrefixes + 2),
        CPluginControl_Linear(FourCC("freq"), "Frequency\nFreq\nF", minimum, maximum, 1.0, 1000.0, 0, kPrefixes,
                              kPrefixes + 2) {
    SetUnit("Hz");
  }
};

// Returns the text up to its first zero byte. Without a terminator the 'z' fill would appear in
// the result.
std::string ValueText(const CPluginControl& control, std::int32_t maximum, std::int32_t value) {
  char buffer[300];
  std::memset(buffer, 'z', sizeof buffer);
  control.GetValueText(buffer, maximum, value);
  return buffer;
}

}  // namespace

TEST(ControlValues, ConversionsAtTheirEdges) {
  EXPECT_DOUBLE_EQ(ControlValueToDouble(kControlValueMin, 0, 1), 0.0);
  EXPECT_DOUBLE_EQ(ControlValueToDouble(kControlValueMax, 0, 1), 1.0);
  EXPECT_EQ(ControlValueFromDouble(2.0, 0, 1), kControlValueMax);
  EXPECT_EQ(ControlValueFromDouble(-5.0, 0, 1), kControlValueMin);
  EXPECT_EQ(ControlValueFromDouble(0.5, 0, 1), 0);
  EXPECT_EQ(ControlValueFromDouble(0.5, 1, 0), 0);  // reversed range
  EXPECT_EQ(ControlValueFromInt(10, 0, 10), kControlValueMax);
  // A whole number above the range is clamped to the top instead of wrapping round.
  EXPECT_EQ(ControlValueFromInt(11, 0, 10), kControlValueMax);
  EXPECT_EQ(ControlValueFromInt(0, 0, 10), kControlValueMin);
  // Control value 0 is the middle of the range, so 0 to 10 gives 5.
  EXPECT_EQ(ControlValueToInt(0, 0, 10), 5);
  EXPECT_EQ(ControlValueToInt(kControlValueMin, -12, 12), -12);
  EXPECT_EQ(ControlValueToInt(kControlValueMax, -12, 12), 12);
  // Degenerate and non-finite input saturates instead of dividing by zero.
  EXPECT_EQ(ControlValueFromDouble(3.0, 2, 2), kControlValueMin);
  EXPECT_EQ(ControlValueFromInt(3, 2, 2), kControlValueMin);
  // An empty range has only one value to give back, its minimum.
  EXPECT_DOUBLE_EQ(ControlValueToDouble(123, 2, 2), 2.0);
  EXPECT_EQ(ControlValueFromDouble(NAN, 0, 1), kControlValueMin);
  EXPECT_EQ(ControlValueFromDouble(INFINITY, 0, 1), kControlValueMax);
  // The span of 2147483647 must survive the scaling without overflowing 32 bits.
  EXPECT_EQ(ControlValueToInt(kControlValueMax, 0, 2147483647), 2147483647);
}

TEST(ControlValues, PiecewiseLogAndSnap) {
  const double breakpoints[] = {0.0, 10.0, 100.0};
  // Each of the two segments gets half of the control range, so 0 to 10 fills the lower half and
  // 10 to 100 the upper, and the breakpoint 10 falls on control value 0.
  const double weights[] = {0.5, 0.5};
  EXPECT_EQ(PiecewiseToControl(100.0, breakpoints, weights, 2), kControlValueMax);
  EXPECT_EQ(PiecewiseToControl(0.0, breakpoints, weights, 2), kControlValueMin);
  EXPECT_NEAR(PiecewiseToControl(10.0, breakpoints, weights, 2), 0, 1);
  EXPECT_NEAR(PiecewiseFromControl(0, breakpoints, weights, 2), 10.0, 1e-6);
  EXPECT_NEAR(LogFromControl(LogToControl(1000.0, 20.0, 20000.0), 20.0, 20000.0), 1000.0, 0.01);
  double x = 7.4;
  // The step depends on the segment: 7.4 lies between 0 and 10, where the step is 1, and lands on
  // 7; 42 lies between 10 and 100, where the step is 5, and lands on 40.
  const double steps[] = {1.0, 5.0, 10.0};
  SnapToTable(&x, breakpoints, steps, 2);
  EXPECT_DOUBLE_EQ(x, 7.0);
  x = 42.0;
  SnapToTable(&x, breakpoints, steps, 2);
  EXPECT_DOUBLE_EQ(x, 40.0);
}

TEST(ControlValues, DecimalAppenders) {
  // The text is length-prefixed: byte 0 holds the length and the characters start at byte 1. The
  // appenders add after what is there, so the length is set back to 0 between cases.
  std::uint8_t text[256] = {0};
  // Rounding to one decimal carries into the whole part, so -0.96 becomes -1.0.
  AppendDecimals(-0.96, text, 1, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "-1.0");
  text[0] = 0;
  // The false argument drops the zero before the point.
  AppendDecimalsOptionalInteger(0.25, text, 2, 255, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), ".25");
  text[0] = 0;
  // The length limit of 4 wins over the two decimals, so only "12.3" fits.
  AppendTwoDecimals(12.345, text, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "12.3");
}

TEST(LinearControl, StepsDefaultAndStartValue) {
  // The step 0.3 does not divide the range evenly and still yields 4 steps. The default 0.5 is the
  // middle of the range, hence 0 for both the start and the default value.
  CPluginControl_Linear control(FourCC("gain"), "Gain", 0.0, 1.0, 0.3, 0.5, 3, nullptr, nullptr);
  EXPECT_EQ(control.GetNumSteps(), 4);
  EXPECT_EQ(control.GetValue(), 0);
  EXPECT_EQ(control.GetDefaultValue(), 0);
  EXPECT_EQ(control.GetFlags(), 3);
  EXPECT_EQ(control.GetID(), FourCC("gain"));
  EXPECT_EQ(control.Routine88(), 1);
  control.SetDefaultValue(kControlValueMax);
  EXPECT_EQ(control.GetDefaultValue(), kControlValueMax);
  // A step of zero would mean endlessly many steps, so the count is the largest 32-bit number.
  CPluginControl_Linear zeroStep(FourCC("zero"), "Z", 0.0, 1.0, 0.0, 0.0, 0, nullptr, nullptr);
  EXPECT_EQ(zeroStep.GetNumSteps(), 2147483647);
}

TEST(ContinuousControl, ValueTextShrinksToTheLength) {
  FrequencyControl control(0.0, 20000.0);
  std::int32_t value = control.ContinuousToControl(1234.5);
  struct Case {
    std::int32_t maximum;
    const char* text;
  };
  // The text gives up parts in turn as the limit shrinks: the full text needs 7 characters, 6
  // drops the space, 4 drops the unit, and 1 leaves only the whole number. A limit of zero or less
  // gives an empty string.
  const Case cases[] = {{12, "1.2 kHz"}, {6, "1.2kHz"}, {4, "1.2k"}, {1, "1"}, {0, ""}, {-5, ""}};
  for (const Case& c : cases) EXPECT_EQ(ValueText(control, c.maximum, value), c.text) << c.maximum;
  // 500 is below the factor 1000 and is shown without a prefix.
  EXPECT_EQ(ValueText(control, 12, control.ContinuousToControl(500.0)), "500.0 Hz");
  EXPECT_EQ(ValueText(control, 12, kControlValueMin), "0.0 Hz");
}

TEST(ContinuousControl, NameVariants) {
  FrequencyControl control(0.0, 20000.0);
  char buffer[64];
  // The name holds variants separated by line breaks, and the longest that fits is taken. A limit
  // of 3 is one short of "Freq", so "F" is used.
  control.GetNameOfLength(buffer, 31, FourCC("PcTL"));
  EXPECT_STREQ(buffer, "Frequency");
  control.GetNameOfLength(buffer, 4, FourCC("PcTL"));
  EXPECT_STREQ(buffer, "Freq");
  control.GetNameOfLength(buffer, 3, FourCC("PcTL"));
  EXPECT_STREQ(buffer, "F");
}

TEST(ContinuousControl, ValueFromTextReadsNumberPrefixAndUnit) {
  FrequencyControl control(0.0, 20000.0);
  struct Case {
    const char* text;
    double expected;
  };
  // A number may be followed by a prefix and then the unit, either of them left out. Spaces may
  // stand before the number and after it; "1.2kHz" reads as 1.2 * 1000 = 1200.
  const Case good[] = {{"1.2kHz", 1200.0}, {"1.2 kHz", 1200.0}, {"440", 440.0}, {"440 Hz", 440.0}, {" 3 k", 3000.0}};
  for (const Case& c : good) {
    EXPECT_EQ(control.ValueFromText(c.text), control.ContinuousToControl(c.expected)) << c.text;
  }
  // These fail for different reasons: no number, a prefix not in the table, a space between prefix
  // and unit, non-finite words, and a number too large for a double.
  const char* bad[] = {"", "kHz", "1 MHz", "1 k Hz", "nan", "inf Hz", "1e400"};
  for (const char* text : bad) EXPECT_EQ(CodeOf([&] { control.ValueFromText(text); }), -7401) << text;
  EXPECT_EQ(CodeOf([&] { control.ValueFromText(nullptr); }), -7401);

  CPluginControl_Linear plain(FourCC("gain"), "Gain", 0.0, 1.0, 0.1, 0.5, 0, nullptr, nullptr);
  EXPECT_EQ(plain.ValueFromText("0.5"), 0);
  // Without a prefix table or a unit, leftover text after the number is an error.
  EXPECT_EQ(CodeOf([&] { plain.ValueFromText("0.5 x"); }), -7401);
}

TEST(ContinuousControl, AcceptedCharacters) {
  FrequencyControl control(0.0, 20000.0);
  // Besides digits, point, space and signs, the letters of this control's own prefixes and unit
  // are accepted: k, H and z.
  for (char c : std::string("0123456789. kHz+-")) EXPECT_TRUE(control.IsValidTextCharacter(c)) << c;
  for (int code : {8, 28, 29}) EXPECT_TRUE(control.IsValidTextCharacter(static_cast<char>(code)));
  for (char c : std::string("aM,\t")) EXPECT_FALSE(control.IsValidTextCharacter(c)) << c;
  // A search through a C string can match its terminator, so character 0 needs its own check.
  EXPECT_FALSE(control.IsValidTextCharacter(0));
}

TEST(DiscreteControl, StepsTextAndValues) {
  CPluginControl_Discrete control(FourCC("semi"), "Semitones\nSemi", -12, 12, 0, 5);
  // Both ends count: 12 - (-12) + 1 = 25.
  EXPECT_EQ(control.GetNumSteps(), 25);
  EXPECT_EQ(control.GetIntValue(), 0);
  EXPECT_EQ(control.GetValue(), control.GetDefaultValue());
  EXPECT_EQ(control.GetFlags(), 5);
  EXPECT_EQ(control.Routine82() | control.Routine88() | control.Routine89(), 0);
  struct TextCase {
    const char* text;
    std::int32_t whole;
  };
  // Reading skips leading spaces, takes a sign and digits and stops at the first other character,
  // so "-5.9" gives -5. Text without digits and null give 0. The result is clamped to -12 to 12,
  // and numbers beyond 32 bits clamp by their sign instead of wrapping.
  const TextCase reads[] = {
      {"40", 12},   {"-40", -12},        {"  +7", 7},           {"3x", 3},          {"abc", 0},  {"", 0}, {"-0", 0},
      {"-5.9", -5}, {"99999999999", 12}, {"-99999999999", -12}, {"2147483648", 12}, {nullptr, 0}};
  for (const TextCase& c : reads) {
    EXPECT_EQ(control.ValueFromText(c.text), control.FromInt(c.whole)) << (c.text ? c.text : "null");
  }
  struct ShowCase {
    std::int32_t whole;
    std::int32_t maximum;
    const char* text;
  };
  // A number is shown whole or not at all, since a cut one would read as a different value: "-12"
  // needs three characters and becomes "*" in two. A limit of zero or less gives an empty string.
  const ShowCase shows[] = {{-12, 2, "*"}, {-12, 3, "-12"}, {7, 1, "7"}, {12, 0, ""}, {12, 1, "*"}, {5, -3, ""}};
  for (const ShowCase& c : shows) {
    char buffer[16];
    std::memset(buffer, 'z', sizeof buffer);
    control.GetValueText(buffer, c.maximum, control.FromInt(c.whole));
    EXPECT_STREQ(buffer, c.text) << c.whole << " in " << c.maximum;
  }
  control.SetDefaultValue(kControlValueMax);
  EXPECT_EQ(control.GetDefaultValue(), kControlValueMax);
  char name[8];
  control.GetNameOfLength(name, 4, FourCC("PcTL"));
  EXPECT_STREQ(name, "Semi");
}

TEST(DiscreteControl, WidestRangeAndKeys) {
  // The minimum is spelled as a subtraction because 2147483648 does not fit an int literal. The
  // range has 4294967296 values, so the step count is held at the largest 32-bit number.
  CPluginControl_Discrete widest(FourCC("wide"), "W", -2147483647 - 1, 2147483647, 0, 0);
  EXPECT_EQ(widest.GetNumSteps(), 2147483647);
  EXPECT_EQ(widest.ValueFromText("-99999999999"), kControlValueMin);
  for (char c : std::string("0123456789+-.")) EXPECT_TRUE(widest.IsValidTextCharacter(c)) << c;
  for (int code : {8, 28, 29}) EXPECT_TRUE(widest.IsValidTextCharacter(static_cast<char>(code)));
  for (char c : std::string("Oon ,e")) EXPECT_FALSE(widest.IsValidTextCharacter(c)) << c;
}

TEST(OnOffControl, NamesTextsAndKeys) {
  // With no text for on, both default texts are used, and "Gone" is ignored even though it was
  // given.
  CPluginControl_OnOff byDefault(FourCC("byps"), "Master Bypass", 0, 0, nullptr, "Gone");
  CPluginControl_OnOff named(FourCC("mute"), "Mute", 1, 0, "Muted", "Open");
  EXPECT_EQ(byDefault.GetNumSteps(), 2);
  EXPECT_EQ(byDefault.GetIntValue(), 0);
  EXPECT_EQ(named.GetIntValue(), 1);
  struct TextCase {
    const CPluginControl_OnOff* control;
    const char* text;
    std::int32_t whole;
  };
  // Only the on text, compared without regard to case, reads as 1. Anything else reads as 0,
  // including "1", null and "On" for the control whose on text is "Muted".
  const TextCase reads[] = {{&byDefault, "ON", 1},  {&byDefault, "on", 1}, {&byDefault, "Off", 0},
                            {&byDefault, "off", 0}, {&byDefault, "1", 0},  {&byDefault, "Gone", 0},
                            {&named, "mUTED", 1},   {&named, "On", 0},     {&byDefault, nullptr, 0}};
  for (const TextCase& c : reads) {
    EXPECT_EQ(c.control->ValueFromText(c.text), c.control->FromInt(c.whole)) << (c.text ? c.text : "null");
  }
  struct ShowCase {
    const CPluginControl_OnOff* control;
    std::int32_t whole;
    std::int32_t maximum;
    const char* text;
  };
  // From two characters up the text is simply cut, as "Of" and "Mut" show. With room for one, the
  // default control shows the digit 1 or 0 instead.
  const ShowCase shows[] = {{&byDefault, 1, 31, "On"}, {&byDefault, 0, 31, "Off"}, {&byDefault, 0, 2, "Of"},
                            {&byDefault, 1, 1, "1"},   {&byDefault, 0, 1, "0"},    {&named, 1, 3, "Mut"}};
  for (const ShowCase& c : shows) {
    char buffer[40];
    std::memset(buffer, 'z', sizeof buffer);
    c.control->GetValueText(buffer, c.maximum, c.control->FromInt(c.whole));
    EXPECT_STREQ(buffer, c.text) << c.whole << " in " << c.maximum;
    // A zero stands at the limit itself even when the text is shorter, so the buffer needs one
    // byte more than the limit.
    EXPECT_EQ(buffer[c.maximum], 0);
  }
  for (char c : std::string("Oon0+")) EXPECT_TRUE(byDefault.IsValidTextCharacter(c)) << c;
  for (char c : std::string("fNx")) EXPECT_FALSE(byDefault.IsValidTextCharacter(c)) << c;

  std::string longName(300, 'y');
  CPluginControl_OnOff cut(FourCC("long"), "L", 0, 0, longName.c_str(), "n");
  char buffer[300];
  cut.GetValueText(buffer, 255, cut.FromInt(1));
  // The limit of 255 does not shorten the text here; the control itself keeps only 254 characters
  // of it.
  EXPECT_EQ(std::string(buffer), std::string(254, 'y'));
}

TEST(OnOffControl, CompareTextNoCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Null equals only null, not the empty string, and a text is not equal to a longer one that
  // starts with it.
  const Case cases[] = {{"On", "oN", true},     {nullptr, nullptr, true}, {"", "", true},      {"On", "Onn", false},
                        {"On", nullptr, false}, {nullptr, "", false},     {"Off", "Of", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CPluginControl_Discrete::CompareTextNoCase(c.a, c.b) == 0, c.equal)
        << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
  }
}

namespace {

// Records when it is destroyed, to show the list's order and single ownership.
class RecordedControl : public CPluginControl_Discrete {
 public:
  RecordedControl(std::uint32_t id, std::vector<std::uint32_t>* log)
      : CPluginControl_Discrete(id, "R", 0, 1, 0, 0), m_log(log) {}
  // GetID still works here because the base part of the object is destroyed after this body.
  ~RecordedControl() override { m_log->push_back(GetID()); }

 private:
  // Not owned; it must outlive the list that destroys this control.
  std::vector<std::uint32_t>* m_log;
};

}  // namespace

TEST(ControlList, IndexesOwnershipAndOrder) {
  std::vector<std::uint32_t> destroyed;
  {
    ControlList list;
    EXPECT_EQ(list.Count(), 0);
    // Indexes count from 1, so an empty list has no valid one.
    EXPECT_FALSE(list.IsValidIndex(1));
    EXPECT_EQ(CodeOf([&] { list.Get(1); }), -7300);
    EXPECT_EQ(CodeOf([&] { list.Add(nullptr); }), -7053);
    EXPECT_EQ(list.Count(), 0);
    CPluginControl* added[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
      added[i] = new RecordedControl(i + 1, &destroyed);
      list.Add(added[i]);
    }
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(3), added[2]);
    // GetRaw gives the address of the control as an integer, under the same index as Get.
    EXPECT_EQ(list.GetRaw(1), reinterpret_cast<std::uintptr_t>(added[0]));
    EXPECT_TRUE(list.CheckIndex(2));
    // IsValidIndex answers false for a bad index, while Get, GetRaw and CheckIndex throw the same
    // code.
    for (std::int32_t bad : {0, -1, 4}) {
      EXPECT_FALSE(list.IsValidIndex(bad)) << bad;
      EXPECT_EQ(CodeOf([&] { list.Get(bad); }), -7300) << bad;
      EXPECT_EQ(CodeOf([&] { list.GetRaw(bad); }), -7300) << bad;
      EXPECT_EQ(CodeOf([&] { list.CheckIndex(bad); }), -7300) << bad;
    }
    // Looking controls up hands over no ownership; they live until the list goes out of scope.
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, (std::vector<std::uint32_t>{1, 2, 3}));
}
