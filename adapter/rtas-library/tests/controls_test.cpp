#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "CDAEError.h"
#include "CPluginControl_Linear.h"
#include "ControlValues.h"
#include "host_abi.h"
#include "support/ErrorCode.h"

namespace {

const SUnitPrefix kPrefixes[] = {{"", 1.0}, {"k", 1000.0}};

class FrequencyControl : public CPluginControl_Linear {
 public:
  FrequencyControl(double minimum, double maximum)
      : CPluginControl_Continuous(FourCC("freq"), "Frequency\nFreq\nF", minimum, maximum, 1000.0, 0, kPrefixes,
                                  kPrefixes + 2),
        CPluginControl_Linear(FourCC("freq"), "Frequency\nFreq\nF", minimum, maximum, 1.0, 1000.0, 0, kPrefixes,
                              kPrefixes + 2) {
    SetUnit("Hz");
  }
};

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
  EXPECT_EQ(ControlValueFromInt(11, 0, 10), kControlValueMax);
  EXPECT_EQ(ControlValueFromInt(0, 0, 10), kControlValueMin);
  EXPECT_EQ(ControlValueToInt(0, 0, 10), 5);
  EXPECT_EQ(ControlValueToInt(kControlValueMin, -12, 12), -12);
  EXPECT_EQ(ControlValueToInt(kControlValueMax, -12, 12), 12);
  // Degenerate and non-finite input saturates instead of dividing by zero.
  EXPECT_EQ(ControlValueFromDouble(3.0, 2, 2), kControlValueMin);
  EXPECT_EQ(ControlValueFromInt(3, 2, 2), kControlValueMin);
  EXPECT_DOUBLE_EQ(ControlValueToDouble(123, 2, 2), 2.0);
  EXPECT_EQ(ControlValueFromDouble(NAN, 0, 1), kControlValueMin);
  EXPECT_EQ(ControlValueFromDouble(INFINITY, 0, 1), kControlValueMax);
  EXPECT_EQ(ControlValueToInt(kControlValueMax, 0, 2147483647), 2147483647);
}

TEST(ControlValues, PiecewiseLogAndSnap) {
  const double breakpoints[] = {0.0, 10.0, 100.0};
  const double weights[] = {0.5, 0.5};
  EXPECT_EQ(PiecewiseToControl(100.0, breakpoints, weights, 2), kControlValueMax);
  EXPECT_EQ(PiecewiseToControl(0.0, breakpoints, weights, 2), kControlValueMin);
  EXPECT_NEAR(PiecewiseToControl(10.0, breakpoints, weights, 2), 0, 1);
  EXPECT_NEAR(PiecewiseFromControl(0, breakpoints, weights, 2), 10.0, 1e-6);
  EXPECT_NEAR(LogFromControl(LogToControl(1000.0, 20.0, 20000.0), 20.0, 20000.0), 1000.0, 0.01);
  double x = 7.4;
  const double steps[] = {1.0, 5.0, 10.0};
  SnapToTable(&x, breakpoints, steps, 2);
  EXPECT_DOUBLE_EQ(x, 7.0);
  x = 42.0;
  SnapToTable(&x, breakpoints, steps, 2);
  EXPECT_DOUBLE_EQ(x, 40.0);
}

TEST(ControlValues, DecimalAppenders) {
  std::uint8_t text[256] = {0};
  AppendDecimals(-0.96, text, 1, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "-1.0");
  text[0] = 0;
  AppendDecimalsOptionalInteger(0.25, text, 2, 255, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), ".25");
  text[0] = 0;
  AppendTwoDecimals(12.345, text, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "12.3");
}

TEST(LinearControl, StepsDefaultAndStartValue) {
  CPluginControl_Linear control(FourCC("gain"), "Gain", 0.0, 1.0, 0.3, 0.5, 3, nullptr, nullptr);
  EXPECT_EQ(control.GetNumSteps(), 4);
  EXPECT_EQ(control.GetValue(), 0);
  EXPECT_EQ(control.GetDefaultValue(), 0);
  EXPECT_EQ(control.GetFlags(), 3);
  EXPECT_EQ(control.GetID(), FourCC("gain"));
  EXPECT_EQ(control.Routine88(), 1);
  control.SetDefaultValue(kControlValueMax);
  EXPECT_EQ(control.GetDefaultValue(), kControlValueMax);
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
  const Case cases[] = {{12, "1.2 kHz"}, {6, "1.2kHz"}, {4, "1.2k"}, {1, "1"}, {0, ""}, {-5, ""}};
  for (const Case& c : cases) EXPECT_EQ(ValueText(control, c.maximum, value), c.text) << c.maximum;
  EXPECT_EQ(ValueText(control, 12, control.ContinuousToControl(500.0)), "500.0 Hz");
  EXPECT_EQ(ValueText(control, 12, kControlValueMin), "0.0 Hz");
}

TEST(ContinuousControl, NameVariants) {
  FrequencyControl control(0.0, 20000.0);
  char buffer[64];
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
  const Case good[] = {{"1.2kHz", 1200.0}, {"1.2 kHz", 1200.0}, {"440", 440.0}, {"440 Hz", 440.0}, {" 3 k", 3000.0}};
  for (const Case& c : good) {
    EXPECT_EQ(control.ValueFromText(c.text), control.ContinuousToControl(c.expected)) << c.text;
  }
  const char* bad[] = {"", "kHz", "1 MHz", "1 k Hz", "nan", "inf Hz", "1e400"};
  for (const char* text : bad) EXPECT_EQ(CodeOf([&] { control.ValueFromText(text); }), -7401) << text;
  EXPECT_EQ(CodeOf([&] { control.ValueFromText(nullptr); }), -7401);

  CPluginControl_Linear plain(FourCC("gain"), "Gain", 0.0, 1.0, 0.1, 0.5, 0, nullptr, nullptr);
  EXPECT_EQ(plain.ValueFromText("0.5"), 0);
  EXPECT_EQ(CodeOf([&] { plain.ValueFromText("0.5 x"); }), -7401);
}

TEST(ContinuousControl, AcceptedCharacters) {
  FrequencyControl control(0.0, 20000.0);
  for (char c : std::string("0123456789. kHz+-")) EXPECT_TRUE(control.IsValidTextCharacter(c)) << c;
  for (int code : {8, 28, 29}) EXPECT_TRUE(control.IsValidTextCharacter(static_cast<char>(code)));
  for (char c : std::string("aM,\t")) EXPECT_FALSE(control.IsValidTextCharacter(c)) << c;
  EXPECT_FALSE(control.IsValidTextCharacter(0));
}
