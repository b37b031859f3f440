/*
 * Checks the library's free helpers against fixed inputs and answers: error checks,
 * length-prefixed text, name fitting, level and fixed-point conversions, stem formats, bit texts
 * and the DSP and host queries. Most tests call a helper directly and compare the result; CodeOf
 * turns a thrown error into its code, with 0 where nothing is thrown. The DSP queries run from one
 * table of named rows, in which Described, Read and Store supply a filled record and turn getters
 * and setters into plain numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "support/PascalText.h"
#include "CDAEError.h"
#include "ErrorChecks.h"
#include "LibraryUtilities.h"
#include "support/ErrorCode.h"

namespace {

// Writes the length byte and then the characters, without a terminator. The text may have at most
// 255 characters, since the length is cut to one byte, and p needs room for one byte more than the
// text.
void SetText(std::uint8_t* p, const std::string& text) {
  p[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(p + 1, text.data(), text.size());
}

// A described DSP: each field holds its own number.
SDSPInfoRecord Described() {
  // Zeroed first, so fields that are not set below, such as the name, hold zero.
  SDSPInfoRecord record{};
  record.id = 11;
  record.chipKind = 12;
  record.clockRate = 13;
  record.memorySize = 14;
  record.cycleBudget = 15;
  record.cardIndex = 16;
  record.tdmSlot = 17;
  return record;
}

// Differs from the values that the rows expect, so a getter or setter that reports failure cannot
// pass for a right answer.
constexpr std::int64_t kNotZero = -999;

// What a field getter writes into an output preset to 99 (kNotZero when it answers other than 0).
std::int64_t Read(std::int32_t (*getter)(const SDSPInfoRecord*, std::int32_t*), bool withRecord = true) {
  SDSPInfoRecord record = Described();
  // The preset lies outside the record's 11 to 17. A getter that answers 0 without writing
  // therefore shows up as 99, which is what the row for a missing record expects.
  std::int32_t out = 99;
  return getter(withRecord ? &record : nullptr, &out) == 0 ? out : kNotZero;
}

// The record after a field setter stored 77, read back by `field`.
std::int64_t Store(std::int32_t (*setter)(SDSPInfoRecord*, std::int32_t),
                   const std::function<std::int32_t(const SDSPInfoRecord&)>& field) {
  // The field read back need not be the one stored: a row can set the clock rate and read the
  // memory size, which must still be 14, to show that the setter leaves its neighbour alone.
  SDSPInfoRecord record = Described();
  return setter(&record, 77) == 0 ? field(record) : kNotZero;
}

}  // namespace

TEST(ErrorChecks, ThrowTheirCodes) {
  // Zero is no error and comes back. The other results fit adding -9200 to codes below 100: 5
  // gives -9195, 99 gives -9101 and -3 gives -9203. 100 is the first code here that is thrown
  // unchanged.
  EXPECT_EQ(ThrowConvertedError(0), 0);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(5); }), -9195);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(99); }), -9101);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(100); }), 100);
  EXPECT_EQ(CodeOf([] { ThrowConvertedError(-3); }), -9203);
  // A value other than zero is handed back as it was, so the check can stand around an expression.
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
  // Longer than the 31 characters that the destination form allows, so the copy has to shorten
  // both the text and its length byte.
  SetText(source, std::string(40, 'x'));
  CopyStr31(source, destination);
  EXPECT_EQ(destination[0], 31);

  // With 250 of 255 places taken, only five of the ten digits fit, and they stand at positions 250
  // to 254.
  SetText(destination, std::string(250, 'a'));
  SetText(source, "0123456789");
  AppendPStr(255, source, destination);
  EXPECT_EQ(destination[0], 255);
  EXPECT_EQ(PascalText(destination).substr(250), "01234");
  // Appending to a full text must change nothing. Adding the lengths in one byte would wrap: 255 +
  // 10 leaves 9.
  AppendPStr(255, source, destination);
  EXPECT_EQ(destination[0], 255);

  std::uint8_t a[8], b[8];
  SetText(a, "abc");
  SetText(b, "abC");
  // The comparison minds upper and lower case, as c and C differ here.
  EXPECT_FALSE(EqualPStr(a, b));
  EXPECT_TRUE(EqualPStr(a, a));
  // Two missing texts count as equal, while a missing text and a present one do not.
  EXPECT_TRUE(EqualPStr(nullptr, nullptr));
  EXPECT_FALSE(EqualPStr(a, nullptr));
}

TEST(LengthPrefixedText, NumbersAndFixedFormats) {
  struct Case {
    // The lowest 32-bit value is among the cases because its magnitude does not fit the same
    // signed type, so it cannot simply be negated before its digits are taken.
    std::int32_t value;
    // The least number of characters, with the sign counted: -5 at width 3 becomes -05. It never
    // shortens a number, so 1234 at width 3 keeps four digits.
    std::int16_t width;
    const char* text;
  };
  // The sign goes before the padding.
  const Case cases[] = {
      {5, 3, "005"}, {1234, 3, "1234"}, {-5, 3, "-05"}, {0, 0, "0"}, {-2147483647 - 1, 1, "-2147483648"}};
  for (const Case& c : cases) {
    // Begins as an empty text, because the number is added to whatever the length byte says is
    // there.
    std::uint8_t text[256] = {0};
    AppendPaddedNumber(c.value, text, c.width);
    EXPECT_EQ(PascalText(text), c.text) << c.value;
  }
  std::uint8_t text[256] = {0};
  FormatFloat2(-3.14159f, text);
  EXPECT_EQ(PascalText(text), "-3.14");
  // The buffer still holds the previous result, so this also shows that the function replaces the
  // text. Rounding carries into the whole part: 2.999 gives 3.00.
  FormatFloat2(2.999f, text);
  EXPECT_EQ(PascalText(text), "3.00");
  // Emptied by its length byte, since AppendFixed3 adds to the text where FormatFloat2 replaced
  // it.
  text[0] = 0;
  double value = -12.5;
  AppendFixed3(&value, text);
  EXPECT_EQ(PascalText(text), "-12.500");
}

TEST(NameVariants, FitTheLength) {
  // The variants are separated by line breaks and run from long to short, with 13, 8 and 4
  // characters.
  const char* name = "Master Bypass\nMstr Byp\nMBYP";
  struct Case {
    std::int32_t maximum;
    const char* text;
  };
  // The first variant that fits is taken: at 8 the 13 characters are too long and the next one
  // fits exactly. At 2 none fits, so the last is cut to MB. Zero and negative lengths give an
  // empty text.
  const Case cases[] = {{8, "Mstr Byp"}, {4, "MBYP"}, {2, "MB"}, {20, "Master Bypass"}, {0, ""}, {-3, ""}};
  for (const Case& c : cases) {
    char buffer[64];
    // Filled with a visible character, so a missing terminator is not hidden by a zero byte that
    // was already there.
    std::memset(buffer, 'z', sizeof buffer);
    FitTextToLength(buffer, name, c.maximum);
    EXPECT_STREQ(buffer, c.text) << c.maximum;
  }
  char buffer[4] = "abc";
  // A missing name must still overwrite the old content with an empty text.
  FitTextToLength(buffer, nullptr, 3);
  EXPECT_STREQ(buffer, "");
}

TEST(LevelConversions, EndsOfTheRanges) {
  EXPECT_DOUBLE_EQ(LinearToDecibels(1.0), 0.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(0.0), -144.0);
  // The formula 20 × log10 would give -180 here, so the result is held at the floor of -144. Zero,
  // negative input and NaN, which have no usable logarithm, end at the same floor.
  EXPECT_DOUBLE_EQ(LinearToDecibels(1e-9), -144.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(-1.0), -144.0);
  EXPECT_DOUBLE_EQ(LinearToDecibels(NAN), -144.0);
  EXPECT_NEAR(DecibelsToLinear(-6.0206), 0.5, 1e-4);

  // Both ends read as exactly 1 and -1, although the integer range is uneven, with 8388607 above
  // zero and 8388608 below.
  EXPECT_DOUBLE_EQ(Fixed24ToDouble(8388607), 1.0);
  EXPECT_DOUBLE_EQ(Fixed24ToDouble(-8388608), -1.0);
  // 1.0 × 8388608 would be one above the largest 24-bit value, so it is held at 0x7FFFFF.
  EXPECT_EQ(DoubleToFixed24(1.0), 0x7FFFFF);
  EXPECT_EQ(DoubleToFixed24(-1.0), -8388608);
  EXPECT_EQ(DoubleToFixed24(-2.0), -8388608);
  // NaN needs an answer of its own, because converting it to an integer is undefined in C++.
  EXPECT_EQ(DoubleToFixed24(NAN), 0);
  EXPECT_EQ(DoubleToFixed24(0.5), 4194304);
  EXPECT_EQ(DoubleToFixed24Rounded(2.5 / 8388608.0), 2);  // ties to even
  // A result too large for 32 bits stops at the largest value.
  EXPECT_EQ(DoubleToFixed24Scaled(1e12), 2147483647);
  // Both halves are needed: rounding halves up would turn 2.5 into 3, and rounding them down would
  // turn 3.5 into 3.
  EXPECT_EQ(RoundToNearest(2.5), 2);
  EXPECT_EQ(RoundToNearest(3.5), 4);
  EXPECT_EQ(RoundToNearest(-1.4), -1);
}

TEST(StemFormats, ChannelTable) {
  // Indexed by the stem format. Formats 3 and 4, 6 and 7, and 8 and 9 share a channel count, so
  // the count alone does not identify a format.
  const std::int32_t channels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
  for (std::int32_t format = 0; format <= 10; ++format) EXPECT_EQ(StemFormatChannels(format), channels[format]);
  // The first number past either end of the table must throw.
  EXPECT_EQ(CodeOf([] { StemFormatChannels(11); }), -7401);
  EXPECT_EQ(CodeOf([] { StemFormatChannels(-1); }), -7401);
  EXPECT_TRUE(StemFormatHasExtraChannel(8));
  EXPECT_FALSE(StemFormatHasExtraChannel(7));
}

TEST(BitTexts, RoundTripAndRefuseOtherCharacters) {
  // Room for 32 digits and the terminator, with some to spare.
  char text[40];
  BitText(5, 4, text);
  EXPECT_STREQ(text, "0101");
  // A width of zero asks for all 32 digits, and the full text is parsed back to 1 below.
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
  // A handle is good when both the pointer and the word it points to are other than zero; the next
  // two checks break one condition each.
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
  // The null arguments are accepted, and 0 is the answer.
  EXPECT_EQ(RegisterMidiNodeClient(6, nullptr, nullptr), 0);
  EXPECT_EQ(UnregisterMidiNodeClient(1), 0);
}

TEST(PlatformQueries, DSPQueriesRecordsAndTheirFixedAnswers) {
  struct Row {
    const char* name;
    // Answers are widened to 64 bits, so flags, counts, references and field values fit one table.
    std::function<std::int64_t()> call;
    std::int64_t expected;
  };
  // Calls that return nothing are followed by a comma and 0, so their rows show only that the call
  // comes back. The TDM slot getter is expected to give -1 although the record holds 17 there, so
  // its answer does not come from the field.
  const Row rows[] = {
      {"HostHasFeature55", [] { return HostHasFeature55(); }, 0},
      {"HostHasFeature56", [] { return HostHasFeature56(); }, 0},
      {"HostHasFeature58", [] { return HostHasFeature58(); }, 0},
      {"HostHasFeature59", [] { return HostHasFeature59(); }, 0},
      {"HostHasDSPCards", [] { return HostHasDSPCards(); }, 0},
      {"HostIsTDMSystem", [] { return HostIsTDMSystem(); }, 0},
      {"HostHasProcessManager", [] { return HostHasProcessManager(); }, 0},
      {"CountDSPCards", [] { return CountDSPCards(); }, 0},
      {"CountDSPChips", [] { return CountDSPChips(); }, 0},
      {"CountFreeDSPChips", [] { return CountFreeDSPChips(); }, 0},
      {"CountTDMTimeSlots", [] { return CountTDMTimeSlots(); }, 0},
      {"CountDSPsOnCard", [] { return CountDSPsOnCard(1); }, 0},
      {"FindDSPOnCard", [] { return FindDSPOnCard(1, 2); }, 0},
      {"GetDSPChipKind", [] { return GetDSPChipKind(5); }, 0},
      {"GetDSPClockRate", [] { return GetDSPClockRate(5); }, 0},
      {"GetDSPMemorySize", [] { return GetDSPMemorySize(5); }, 0},
      {"GetDSPCardIndex", [] { return GetDSPCardIndex(5); }, 0},
      {"GetDSPCycleBudget", [] { return GetDSPCycleBudget(5); }, 0},
      {"IsDSPReserved", [] { return IsDSPReserved(5); }, 0},
      {"IsDSPRunning", [] { return IsDSPRunning(5); }, 0},
      {"IsDSPAssignedToProcess", [] { return IsDSPAssignedToProcess(5, 1); }, 0},
      {"CanShareDSP", [] { return CanShareDSP(5, 6); }, 0},
      {"GetDSPCyclesOfProcess", [] { return GetDSPCyclesOfProcess(5, 1); }, 0},
      {"GetDSPMemoryOfProcess", [] { return GetDSPMemoryOfProcess(5, 1); }, 0},
      {"GetTDMTimeSlot", [] { return GetTDMTimeSlot(5, 0); }, 0},
      {"ResetDSPUsage", [] { return ResetDSPUsage(), 0; }, 0},
      {"ReleaseDSPReservation", [] { return ReleaseDSPReservation(5), 0; }, 0},
      {"NoteDSPCycles", [] { return NoteDSPCycles(5, 100), 0; }, 0},

      {"GetDSPInfoID", [] { return Read(GetDSPInfoID); }, 11},
      {"GetDSPInfoChipKind", [] { return Read(GetDSPInfoChipKind); }, 12},
      {"GetDSPInfoClockRate", [] { return Read(GetDSPInfoClockRate); }, 13},
      {"GetDSPInfoMemorySize", [] { return Read(GetDSPInfoMemorySize); }, 14},
      {"GetDSPInfoCycleBudget", [] { return Read(GetDSPInfoCycleBudget); }, 15},
      {"GetDSPInfoCardIndex", [] { return Read(GetDSPInfoCardIndex); }, 16},
      {"GetDSPInfoTDMSlot", [] { return Read(GetDSPInfoTDMSlot); }, -1},
      {"GetDSPInfoID of no record", [] { return Read(GetDSPInfoID, false); }, 99},
      {"SetDSPInfoID", [] { return Store(SetDSPInfoID, [](const SDSPInfoRecord& r) { return r.id; }); }, 77},
      {"SetDSPInfoChipKind",
       [] { return Store(SetDSPInfoChipKind, [](const SDSPInfoRecord& r) { return r.chipKind; }); }, 77},
      {"SetDSPInfoClockRate",
       [] { return Store(SetDSPInfoClockRate, [](const SDSPInfoRecord& r) { return r.clockRate; }); }, 77},
      {"SetDSPInfoCycleBudget",
       [] { return Store(SetDSPInfoCycleBudget, [](const SDSPInfoRecord& r) { return r.cycleBudget; }); }, 77},
      {"SetDSPInfoClockRate leaves the memory size",
       [] { return Store(SetDSPInfoClockRate, [](const SDSPInfoRecord& r) { return r.memorySize; }); }, 14},
      {"SetDSPInfoID of no record", [] { return SetDSPInfoID(nullptr, 1); }, 0},
      {"NewHostRecord286 is zeroed",
       [] {
         SDSPInfoRecord* record = NewHostRecord286();
         // Read before the record is freed, as the row's answer is needed after that.
         std::int64_t id = record->id + record->name[0];
         FreeHostRecord(record);
         // Freeing a null record must do nothing.
         FreeHostRecord(nullptr);
         return id;
       },
       0},

      {"ClearDSPReservation",
       [] {
         // Starts from a value other than zero, so the expected 0 can only come from the clearing
         // call.
         SDSPReservation r{7};
         ClearDSPReservation(&r);
         return r.dsp;
       },
       0},
      {"GetReservedDSP",
       [] {
         SDSPReservation r{7};
         return GetReservedDSP(&r);
       },
       7},
      {"SetReservedDSP",
       [] {
         SDSPReservation r{7};
         SetReservedDSP(&r, 8);
         return r.dsp;
       },
       8},
      {"ClearDSPCycleCount",
       [] {
         SDSPCycleCount r{300};
         ClearDSPCycleCount(&r);
         return r.cycles;
       },
       0},
      {"GetDSPCycleCount",
       [] {
         SDSPCycleCount r{300};
         return GetDSPCycleCount(&r);
       },
       300},
      {"SetDSPCycleCount",
       [] {
         SDSPCycleCount r{300};
         SetDSPCycleCount(&r, 400);
         return r.cycles;
       },
       400},
      {"ClearDSPBusyFlag",
       [] {
         SDSPBusyFlag r{1};
         ClearDSPBusyFlag(&r);
         return r.busy;
       },
       0},
      {"IsDSPBusyFlagSet",
       [] {
         SDSPBusyFlag r{1};
         return IsDSPBusyFlagSet(&r);
       },
       1},
      {"SetDSPBusyFlag",
       [] {
         // Starts clear, unlike the two rows above, so the 1 has to come from the setter.
         SDSPBusyFlag r{0};
         SetDSPBusyFlag(&r, true);
         return r.busy;
       },
       1},
      {"GetDSPCycleCount of no record", [] { return GetDSPCycleCount(nullptr); }, 0},
      {"ToHostDSPReference", [] { return ToHostDSPReference(42); }, 42},
      {"SubmitDSPCycleCount",
       [] {
         // Submitting must leave the caller's record as it was, so the count is still 300.
         SDSPCycleCount r{300};
         SubmitDSPCycleCount(&r);
         return r.cycles;
       },
       300},
      {"SubmitDSPBusyFlag",
       [] {
         SDSPBusyFlag r{1};
         SubmitDSPBusyFlag(&r);
         return r.busy;
       },
       1},
  };
  // All rows fail at this one line, so the name tells them apart; EXPECT lets the remaining rows
  // run.
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.expected) << row.name;
}
