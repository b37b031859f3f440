#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "CDAEError.h"
#include "ErrorChecks.h"
#include "LibraryUtilities.h"

namespace {

std::string Text(const std::uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void SetText(std::uint8_t* p, const std::string& text) {
  p[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(p + 1, text.data(), text.size());
}

std::int32_t CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CDAEError& error) {
    return error.GetCode();
  }
  return 0;
}

}  // namespace

TEST(ErrorChecks, ThrowTheirCodes) {
  EXPECT_EQ(ThrowConvertedError(0), 0);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(5); }), -9195);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(99); }), -9101);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(100); }), 100);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(-3); }), -9203);
  EXPECT_EQ(ThrowIfFalse(7), 7);
  EXPECT_EQ(CodeOf([] { ThrowIfFalse(0); }), -7400);
  EXPECT_EQ(CodeOf([] { ThrowIfNull(static_cast<const void*>(nullptr)); }), -7053);
  EXPECT_EQ(CodeOf([] { ThrowIfNullResult(std::uintptr_t{0}); }), -7053);
  // A pointer whose low 32 bits are zero is still a pointer.
  EXPECT_EQ(CodeOf([] { ThrowIfNull(std::uintptr_t{0x100000000ull}); }), 0);
  EXPECT_EQ(CodeOf([] { ThrowIfError(-7125); }), -7125);
  EXPECT_EQ(CodeOf([] { ThrowIfOSErr(-36); }), -36);
  EXPECT_EQ(CodeOf([] { ThrowGenericError(); }), -1);
}

TEST(LengthPrefixedText, CopyAppendCompare) {
  std::uint8_t source[256], destination[256];
  SetText(source, std::string(40, 'x'));
  CopyStr31(source, destination);
  EXPECT_EQ(destination[0], 31);

  SetText(destination, std::string(250, 'a'));
  SetText(source, "0123456789");
  AppendPStr(255, source, destination);
  EXPECT_EQ(destination[0], 255);
  EXPECT_EQ(Text(destination).substr(250), "01234");
  AppendPStr(255, source, destination);
  EXPECT_EQ(destination[0], 255);

  std::uint8_t a[8], b[8];
  SetText(a, "abc");
  SetText(b, "abC");
  EXPECT_FALSE(EqualPStr(a, b));
  EXPECT_TRUE(EqualPStr(a, a));
  EXPECT_TRUE(EqualPStr(nullptr, nullptr));
  EXPECT_FALSE(EqualPStr(a, nullptr));
}

TEST(LengthPrefixedText, NumbersAndFixedFormats) {
  struct Case {
    std::int32_t value;
    std::int16_t width;
    const char* text;
  };
  // The sign goes before the padding.
  const Case cases[] = {
      {5, 3, "005"}, {1234, 3, "1234"}, {-5, 3, "-05"}, {0, 0, "0"}, {-2147483647 - 1, 1, "-2147483648"}};
  for (const Case& c : cases) {
    std::uint8_t text[256] = {0};
    AppendPaddedNumber(c.value, text, c.width);
    EXPECT_EQ(Text(text), c.text) << c.value;
  }
  std::uint8_t text[256] = {0};
  FormatFloat2(-3.14159f, text);
  EXPECT_EQ(Text(text), "-3.14");
  FormatFloat2(2.999f, text);
  EXPECT_EQ(Text(text), "3.00");
  text[0] = 0;
  double value = -12.5;
  AppendFixed3(&value, text);
  EXPECT_EQ(Text(text), "-12.500");
}

TEST(NameVariants, FitTheLength) {
  const char* name = "Master Bypass\nMstr Byp\nMBYP";
  struct Case {
    std::int32_t maximum;
    const char* text;
  };
  const Case cases[] = {{8, "Mstr Byp"}, {4, "MBYP"}, {2, "MB"}, {20, "Master Bypass"}, {0, ""}, {-3, ""}};
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, 'z', sizeof buffer);
    FitTextToLength(buffer, name, c.maximum);
    EXPECT_STREQ(buffer, c.text) << c.maximum;
  }
  char buffer[4] = "abc";
  FitTextToLength(buffer, nullptr, 3);
  EXPECT_STREQ(buffer, "");
}

TEST(LevelConversions, EndsOfTheRanges) {
  EXPECT_DOUBLE_EQ(LinearToDecibels(1.0), 0.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(0.0), -144.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(1e-9), -144.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(-1.0), -144.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(NAN), -144.0);
  EXPECT_NEAR(DecibelsToLinear(-6.0206), 0.5, 1e-4);

  EXPECT_DOUBLE_EQ(Fixed24ToDouble(8388607), 1.0);
  EXPECT_DOUBLE_EQ(Fixed24ToDouble(-8388608), -1.0);
  EXPECT_EQ(DoubleToFixed24(1.0), 0x7FFFFF);
  EXPECT_EQ(DoubleToFixed24(-1.0), -8388608);
  EXPECT_EQ(DoubleToFixed24(-2.0), -8388608);
  EXPECT_EQ(DoubleToFixed24(NAN), 0);
  EXPECT_EQ(DoubleToFixed24(0.5), 4194304);
  EXPECT_EQ(DoubleToFixed24Rounded(2.5 / 8388608.0), 2);  // ties to even
  EXPECT_EQ(DoubleToFixed24Scaled(1e12), 2147483647);
  EXPECT_EQ(RoundToNearest(2.5), 2);
  EXPECT_EQ(RoundToNearest(3.5), 4);
  EXPECT_EQ(RoundToNearest(-1.4), -1);
}

TEST(StemFormats, ChannelTable) {
  const std::int32_t channels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
  for (std::int32_t format = 0; format <= 10; ++format) EXPECT_EQ(StemFormatChannels(format), channels[format]);
  EXPECT_EQ(CodeOf([] { StemFormatChannels(11); }), -7401);
  EXPECT_EQ(CodeOf([] { StemFormatChannels(-1); }), -7401);
  EXPECT_TRUE(StemFormatHasExtraChannel(8));
  EXPECT_FALSE(StemFormatHasExtraChannel(7));
}

TEST(BitTexts, RoundTripAndRefuseOtherCharacters) {
  char text[40];
  BitText(5, 4, text);
  EXPECT_STREQ(text, "0101");
  BitText(1, 0, text);
  EXPECT_EQ(std::strlen(text), 32u);
  EXPECT_EQ(ParseBitText("0101"), 5u);
  EXPECT_EQ(ParseBitText(text), 1u);
  EXPECT_EQ(CodeOf([] { ParseBitText("01a"); }), -7401);
}

TEST(PlatformQueries, FixedAnswers) {
  EXPECT_FALSE(HostHasFeature(18));
  EXPECT_FALSE(HostSelectsFeature29());
  EXPECT_EQ(AlwaysTrue(), 1);
  std::uintptr_t word = 4;
  EXPECT_TRUE(CheckHandle(&word));
  word = 0;
  EXPECT_FALSE(CheckHandle(&word));
  EXPECT_FALSE(CheckHandle(nullptr));
  std::uint8_t spec[32];
  FillDefaultSpec32(spec);
  EXPECT_EQ(std::memcmp(spec, "null", 4), 0);
  EXPECT_EQ(std::memcmp(spec + 8, "null", 4), 0);
  EXPECT_EQ(spec[4], 0);
}

TEST(HostServices, WithoutAnEngineNothingIsFoundOrCalled) {
  EXPECT_EQ(GetHostServiceObject(), nullptr);
  EXPECT_EQ(RegisterMidiNodeClient(6, nullptr, nullptr), 0);
  EXPECT_EQ(UnregisterMidiNodeClient(1), 0);
}
