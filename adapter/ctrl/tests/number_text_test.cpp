/*
 * Checks how doubles and long integers become text in a field of limited width, and how converters
 * write that text into a caller's buffer. The formatting tests run tables of value, width and
 * expected text through free functions; the converter tests go through an object and a base-class
 * reference. One test changes the floating-point rounding mode, which belongs to the thread and
 * outlives the test, so it has to put it back.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "NumberText.h"
#include "VConvertDoubleToText.h"
#include "VConvertTextToDouble.h"

using namespace VCtrl;

namespace {

// The sign counts towards the width, and what does not fit is cut, not rounded: -3.14159 in 6
// gives "-3.141", where rounding to three decimals would end in 2. A value too big for the field
// becomes the word "large", itself cut to the width, so 7.0 in 1 leaves "l".
TEST(NumberTextTest, SignificantDigitsFillTheField) {
  struct Case {
    double value;
    std::int32_t n;
    bool plus;
    const char* text;
  };
  const std::vector<Case> cases = {
      {3.14159, 6, false, "3.1416"},
      {0.05, 6, false, "0.0500"},
      {12345, 6, false, "12345"},
      {99999, 6, false, "99999"},
      {123456, 6, false, "large"},
      {-123456, 6, false, "-large"},
      {123456, 6, true, "+large"},
      {999999, 6, false, "large"},
      // Exactly 100000 still fits: floor(6 - 5 - 1) = 0 decimals.
      {100000, 6, false, "100000"},
      {0.0, 6, false, "0"},
      {0.0, 6, true, "+0"},
      {5e-11, 6, false, "0"},
      {-3.14159, 6, false, "-3.141"},
      {3.14159, 6, true, "+3.141"},
      {1.0, 6, false, "1.0000"},
      {0.5, 3, false, "0.5"},
      {7.0, 1, false, "l"},
      {42.0, 20, false, "42.0000000000000"},
      {std::nan(""), 6, false, "0"},
      {INFINITY, 6, false, "large"},
      {-INFINITY, 6, false, "-large"},
      {1.0, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.n));
    EXPECT_STREQ(FormatSignificant(c.value, c.n, c.plus).CString(), c.text);
  }
}

TEST(NumberTextTest, HalfWayValuesRoundDownwardAndTheModeIsRestored) {
  struct Case {
    double value;
    std::int32_t n;
    const char* text;
  };
  // 2.675 is 2.67499999999999982...: times 100 downward is 267.49999999999994, so the
  // half added stays below 268.
  const std::vector<Case> cases = {
      {2.675, 4, "2.67"}, {2.665, 4, "2.67"} /* 2.66500000000000003... lies above the half */,
      {0.125, 4, "0.13"}, {1.005, 4, "1.00"},
      {2.5, 3, "2.5"},
  };
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    EXPECT_STREQ(FormatSignificant(c.value, c.n, false).CString(), c.text);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << "the previous mode comes back";
  }
  // The caller's upward mode must not reach the result, and must still be set afterwards.
  std::fesetround(FE_UPWARD);
  EXPECT_STREQ(FormatSignificant(2.675, 4, false).CString(), "2.67");
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  std::fesetround(FE_TONEAREST);
}

// The leading characters are the ones kept, so a cut number reads like a smaller one. A width of 0
// or less gives six characters here, unlike the empty text for a double, and LONG_MIN in 40 stops
// at 16 characters, sign included.
TEST(NumberTextTest, IntegersAreCutToTheirField) {
  struct Case {
    long value;
    std::int32_t n;
    bool plus;
    const char* text;
  };
  const std::vector<Case> cases = {
      {42, 6, false, "42"},
      {42, 6, true, "+42"},
      {-42, 6, true, "-42"},
      {1234567, 6, false, "123456"},
      {1234567, 0, false, "123456"},
      {1234567, -3, false, "123456"},
      {LONG_MIN, 40, false, "-922337203685477"},
      {0, 6, true, "+0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.n));
    EXPECT_STREQ(FormatInteger(c.value, c.n, c.plus).CString(), c.text);
  }
}

TEST(NumberTextTest, TheDoubleConverterWritesIntoItsBuffer) {
  struct Case {
    double value;
    std::int32_t length;
    std::int32_t significant;
    const char* text;
  };
  // Above five characters the converter's significant length decides the field; the
  // buffer always keeps room for its terminator.
  const std::vector<Case> cases = {
      {3.14159, 64, 6, "3.1416"}, {3.14159, 64, 9, "3.1415900"}, {3.14159, 5, 6, "3.14"},
      {3.14159, 1, 6, ""},        {123456, 64, 6, "large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.significant));
    VConvertDoubleToText converter;
    converter.SetSignificantLength(c.significant);
    // Eight spare characters follow the stated length, so a write just past it stays in owned
    // memory and shows up as a lost '#'.
    std::vector<char> buffer(static_cast<std::size_t>(c.length) + 8, '#');
    converter.Convert(c.value, buffer.data(), c.length);
    EXPECT_STREQ(buffer.data(), c.text);
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.length)], '#') << "nothing beyond the given length";
  }
  VConvertDoubleToText converter;
  // Neither a null buffer nor a length of 0 leaves room even for the terminator, so nothing may be
  // written.
  converter.Convert(1.0, nullptr, 10);
  char untouched = '#';
  converter.Convert(1.0, &untouched, 0);
  EXPECT_EQ(untouched, '#');
}

// A from-text converter derives from the text-to-double base and supplies the reading.
class Halves : public VConvertTextToDouble {
 public:
  double Convert(const char* text) override { return std::atof(text) / 2; }
};

TEST(NumberTextTest, FromTextConvertersDeriveFromTheDoubleBase) {
  Halves halves;
  VConvertFromTextTmpl<double>& converter = halves;
  EXPECT_DOUBLE_EQ(converter.Convert("3"), 1.5);
}

}  // namespace
