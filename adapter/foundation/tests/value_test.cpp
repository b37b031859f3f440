/*
 * Checks the tagged value type, the bit string and the class records behind the small value types.
 * Each VValue test stores a payload through a setter and then looks at it through the getters, as
 * display text, by equality or as bytes, so one type tag decides what all of them do. Reference
 * counts are compared before and after to show when a held object is retained or released. The
 * binary tests finish writing and close the memory stream before a second file object reads the
 * bytes. Damaged input is expected to leave a defined value, never the previous one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FoundationLibrary.h"
#include "support/MemoryStreams.h"
#include "support/TakenText.h"
#include "VAIFile.h"
#include "VBitString.h"
#include "VClass.h"
#include "VColour.h"
#include "VPoint.h"
#include "VString.h"
#include "VValue.h"

using namespace VFoundation;
using streamtest::Bytes;
using streamtest::Reading;
using streamtest::Written;
using texttest::Text;

namespace {

// GetTextValue returns a reference the caller owns; Text copies the characters and releases it.
std::string TextOf(const VValue& value) { return Text(value.GetTextValue()); }

VValue StringValue(const char* text) {
  VValue value;
  value.SetString(VString(text));
  return value;
}

// One value of each type is run through all the getters. GetBool is not a test for non-zero: the
// character A and the integer -7 give false, and of the doubles 2.9 gives true but -2.9 gives
// false. GetInt drops the fraction toward zero, so -2.9 gives -2, and holds 1e300 at the largest
// integer. Types without a numeric meaning give 0 and empty text.
TEST(ValueTest, ConversionsFollowTheType) {
  VValue boolean;
  boolean.SetBool(true);
  VValue character;
  character.SetChar('A');
  VValue negativeChar;
  negativeChar.SetChar(static_cast<char>(-3));
  VValue integer(-7);
  VValue real;
  real.SetDouble(2.9);
  VValue negativeReal;
  negativeReal.SetDouble(-2.9);
  VValue huge;
  huge.SetDouble(1e300);
  VValue text = StringValue("42.7");
  VValue unknown;
  int dummy = 0;
  VValue pointer;
  pointer.SetPointer(&dummy);
  VPoint point;
  VValue object;
  object.SetObject(&point);

  struct Case {
    const char* name;
    // Held by reference, so the table looks at the values above themselves and not at copies; they
    // must outlive it.
    const VValue& value;
    bool asBool;
    std::int32_t asInt;
    double asDouble;
    const char* asText;
  } cases[] = {
      {"bool", boolean, true, 1, 1.0, "True"},
      {"char", character, false, 65, 65.0, "A"},
      {"negative char", negativeChar, false, -3, -3.0, "\xfd"},
      {"int", integer, false, -7, -7.0, "-7"},
      {"double", real, true, 2, 2.9, "2.900000"},
      {"negative double", negativeReal, false, -2, -2.9, "-2.900000"},
      {"huge double", huge, true, std::numeric_limits<std::int32_t>::max(), 1e300, nullptr},
      {"string", text, false, 42, 42.7, "42.7"},
      {"unknown", unknown, false, 0, 0.0, ""},
      {"pointer", pointer, false, 0, 0.0, ""},
      {"object", object, false, 0, 0.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.GetBool(), c.asBool);
    EXPECT_EQ(c.value.GetInt(), c.asInt);
    EXPECT_DOUBLE_EQ(c.value.GetDouble(), c.asDouble);
    // The huge double has no expected text here because its 308 characters are checked by their
    // shape in the next test.
    if (c.asText) {
      EXPECT_EQ(TextOf(c.value), c.asText);
    }
  }

  VValue falseValue;
  falseValue.SetBool(false);
  EXPECT_EQ(TextOf(falseValue), "False");
  VValue zero(0);
  EXPECT_FALSE(zero.GetBool());
  VValue nan;
  nan.SetDouble(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(nan.GetBool());
  EXPECT_EQ(nan.GetInt(), 0);
  VValue nul;
  nul.SetChar('\0');
  // A null character is the terminator of its own text, so the text is empty.
  EXPECT_EQ(TextOf(nul), "");
}

// The display text of a double has no fixed width: the largest doubles fit.
TEST(ValueTest, DoubleTextIsUnbounded) {
  VValue value;
  value.SetDouble(1e300);
  std::string text = TextOf(value);
  // 1e300 has 301 digits before the point, and the point with six decimals adds 7.
  EXPECT_EQ(text.size(), 301u + 7u);
  EXPECT_EQ(text.substr(0, 3), "100");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
  value.SetDouble(-std::numeric_limits<double>::max());
  // The lowest double needs a sign, 309 digits and the same 7: 317 characters, which a buffer
  // sized for ordinary numbers would not hold.
  EXPECT_EQ(TextOf(value).size(), 1u + 309u + 7u);
  value.SetDouble(0.1234567);
  EXPECT_EQ(TextOf(value), "0.123457");
}

// The type a value already has decides how the text is read, and setting text never changes that
// type. For booleans the words are matched whole and without regard to case, and the digit 1 is
// not among the true ones. Numbers use the leading part that parses, stop at the integer limits,
// and become 0 when nothing parses.
TEST(ValueTest, TextIsParsedIntoTheCurrentType) {
  struct Case {
    VValue::Type type;
    const char* text;
    const char* expected;
  } cases[] = {
      {VValue::kBool, "YES", "True"},
      {VValue::kBool, "true", "True"},
      {VValue::kBool, "On", "True"},
      {VValue::kBool, "1", "False"},
      {VValue::kBool, "yess", "False"},
      {VValue::kBool, "", "False"},
      {VValue::kChar, "xyz", "x"},
      {VValue::kChar, "", ""},
      {VValue::kInt, "  -12abc", "-12"},
      {VValue::kInt, "99999999999", "2147483647"},
      {VValue::kInt, "x", "0"},
      {VValue::kDouble, "1.5", "1.500000"},
      {VValue::kDouble, "nope", "0.000000"},
      {VValue::kString, "some text", "some text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VValue value;
    switch (c.type) {
      case VValue::kBool:
        value.SetBool(true);
        // Left at false so that an expected True can only come from the text.
        value.SetBool(false);
        break;
      case VValue::kChar:
        // Each type starts with a payload that differs from the results expected, so text that was
        // ignored would show up.
        value.SetChar('q');
        break;
      case VValue::kInt:
        value.SetInt(5);
        break;
      case VValue::kDouble:
        value.SetDouble(5.5);
        break;
      default:
        value.SetString(VString("old"));
        break;
    }
    value.SetTextValue(VString(c.text));
    EXPECT_EQ(value.GetType(), c.type);
    EXPECT_EQ(TextOf(value), c.expected);
  }

  // Unknown, object and pointer values ignore the text.
  VValue unknown;
  unknown.SetTextValue(VString("12"));
  EXPECT_EQ(unknown.GetType(), VValue::kUnknown);
  VValue pointer;
  pointer.SetPointer(&unknown);
  pointer.SetTextValue(VString("12"));
  EXPECT_EQ(pointer.GetType(), VValue::kPointer);
  EXPECT_TRUE(pointer.IsEqual(&pointer));
}

TEST(ValueTest, StringsAreTheValuesOwn) {
  VString source("hello");
  VValue value;
  value.SetString(source);
  source.SetString("changed");
  EXPECT_EQ(TextOf(value), "hello");

  VValue* copy = value.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqual(&value));
  copy->SetTextValue(VString("other"));
  // Changing the copy leaves the original alone: each value has its own string.
  EXPECT_EQ(TextOf(*copy), "other");
  EXPECT_EQ(TextOf(value), "hello");
  EXPECT_FALSE(copy->IsEqual(&value));
  copy->Release();

  // A value's own text set back into it.
  VString* own = value.GetTextValue();
  // The text is a separate string, so it stays valid while the value replaces its payload, and it
  // is released afterwards.
  value.SetString(*own);
  own->Release();
  EXPECT_EQ(TextOf(value), "hello");
}

TEST(ValueTest, ObjectsAreRetainedAndReleasedOnce) {
  auto* point = new VPoint(SPoint{1, 2});
  {
    VValue value;
    value.SetObject(point);
    // One reference belongs to the test and one to the value.
    EXPECT_EQ(point->RetainCount(), 2);
    value.SetObject(point);  // already held: nothing changes
    EXPECT_EQ(point->RetainCount(), 2);
    // Changing to another type lets go of the object.
    value.SetInt(3);
    EXPECT_EQ(point->RetainCount(), 1);
    value.SetObject(point);
    value.SetObject(nullptr);
    // Setting null releases the object but keeps the object type, which is different from an
    // unknown value.
    EXPECT_EQ(value.GetType(), VValue::kObject);
    EXPECT_EQ(point->RetainCount(), 1);
    value.SetObject(point);
  }
  EXPECT_EQ(point->RetainCount(), 1);  // the destructor released it

  // Replacing an object by a string made from that very object.
  auto* text = new VString("from the object");
  VValue value;
  value.SetObject(text);
  // Now the value holds the only reference. SetString must copy the characters before it drops the
  // old payload, or it would read a string that has just been destroyed.
  text->Release();
  value.SetString(*text);
  EXPECT_EQ(TextOf(value), "from the object");
  point->Release();
}

// Copies duplicate objects (colours keep their components) and skip unknown sources.
TEST(ValueTest, SetValueCopiesThePayload) {
  VColour colour(10, 20, 30, 40);
  VValue source;
  source.SetObject(&colour);
  VValue copy(source);
  EXPECT_EQ(copy.GetType(), VValue::kObject);
  EXPECT_TRUE(copy.IsEqual(&source));  // an equal colour, not the same one
  // One reference is the colour's own and one is the source's. The copy adds none because it holds
  // a duplicate.
  EXPECT_EQ(colour.RetainCount(), 2);

  VValue target(5);
  // An unknown source is skipped, so the target keeps its 5 and does not become unknown.
  target.SetValue(VValue());
  EXPECT_EQ(target.GetInt(), 5);
  target.SetValue(target);
  EXPECT_EQ(target.GetInt(), 5);
  VValue real;
  real.SetDouble(0.25);
  target.SetValue(real);
  EXPECT_EQ(target.GetType(), VValue::kDouble);
  EXPECT_DOUBLE_EQ(target.GetDouble(), 0.25);

  VValue empty;
  empty.SetObject(nullptr);
  // A null object is still a known type, so unlike the unknown source it does replace the double.
  target.SetValue(empty);
  EXPECT_EQ(target.GetType(), VValue::kObject);
  EXPECT_TRUE(target.IsEqual(&empty));
}

TEST(ValueTest, Equality) {
  VValue a(3);
  VValue b(3);
  VValue c(4);
  VValue real;
  real.SetDouble(3.0);
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsEqual(&c));
  EXPECT_FALSE(a.IsEqual(&real));  // types differ
  EXPECT_FALSE(a.IsEqual(nullptr));
  VString notAValue("3");
  EXPECT_FALSE(a.IsEqual(&notAValue));

  VValue nanA;
  nanA.SetDouble(std::nan(""));
  // NaN is not equal to itself, and there is no shortcut for comparing a value with the same
  // object, so even this is false.
  EXPECT_FALSE(nanA.IsEqual(&nanA));  // exact comparison
  VValue s1 = StringValue("x");
  VValue s2 = StringValue("x");
  VValue s3 = StringValue("y");
  EXPECT_TRUE(s1.IsEqual(&s2));
  EXPECT_FALSE(s1.IsEqual(&s3));
  VValue unknownA;
  VValue unknownB;
  EXPECT_TRUE(unknownA.IsEqual(&unknownB));
  int one = 0;
  int two = 0;
  VValue p1;
  p1.SetPointer(&one);
  VValue p2;
  p2.SetPointer(&two);
  // Both integers are 0, so the difference comes from the addresses; what they point to is not
  // compared.
  EXPECT_FALSE(p1.IsEqual(&p2));
}

// A value is stored as a big-endian 16-bit type code followed by its payload, if that type stores
// one. The integer -2 is 00 03 ff ff ff fe. Strings, objects and pointers write only the code, so
// their content does not survive a round trip, only their type.
TEST(ValueTest, BinaryForm) {
  struct Case {
    const char* name;
    VValue value;
    std::string bytes;
  };
  VValue boolean;
  boolean.SetBool(true);
  VValue character;
  character.SetChar(static_cast<char>(-2));
  VValue real;
  real.SetDouble(1.0);
  int dummy = 0;
  VValue pointer;
  pointer.SetPointer(&dummy);
  VPoint point;
  VValue object;
  object.SetObject(&point);
  Case cases[] = {
      {"bool", VValue(boolean), Bytes({0, 1, 1})},
      {"char", VValue(character), Bytes({0, 2, 0xfe})},
      {"int", VValue(-2), Bytes({0, 3, 0xff, 0xff, 0xff, 0xfe})},
      {"double", VValue(real), Bytes({0, 4, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0})},
      {"string", StringValue("abc"), Bytes({0, 5})},
      {"object", VValue(object), Bytes({0, 6})},
      {"pointer", VValue(pointer), Bytes({0, 7})},
      {"unknown", VValue(), Bytes({0, 0})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Written out;
    {
      VAIFile file(out.File(), VAIFile::kWriting);
      c.value.Serialize(file);
    }
    std::string written = out.Take();
    EXPECT_EQ(written, c.bytes);

    // Read into a value that holds an object: the old payload is never kept.
    auto* held = new VPoint();
    VValue read;
    read.SetObject(held);
    Reading in(written);
    VAIFile file(in.File(), VAIFile::kReading);
    read.Serialize(file);
    // Back to the test's own reference: reading released the old payload even when the new type
    // stores none.
    EXPECT_EQ(held->RetainCount(), 1);
    held->Release();
    EXPECT_EQ(read.GetType(), c.value.GetType());
    // Relies on the order of the type codes: bool, char, int and double, 1 to 4, store a payload,
    // and the string, object and pointer codes come after them.
    if (c.value.GetType() <= VValue::kDouble) {
      EXPECT_TRUE(read.IsEqual(&c.value));
    } else {
      // No payload was stored: an empty string, no object, no pointer.
      VValue nothing;
      if (c.value.GetType() == VValue::kString) nothing.SetString(VString(""));
      if (c.value.GetType() == VValue::kObject) nothing.SetObject(nullptr);
      if (c.value.GetType() == VValue::kPointer) nothing.SetPointer(nullptr);
      EXPECT_TRUE(read.IsEqual(&nothing));
    }
  }
}

TEST(ValueTest, BinaryReadingOfOddInput) {
  // Little-endian stream.
  {
    // Both the code and the payload follow the stream's byte order: 03 00 is type 3, an integer,
    // and 04 03 02 01 is 0x01020304.
    Reading in(Bytes({3, 0, 4, 3, 2, 1}));
    VAIFile file(in.File(), VAIFile::kReading | VAIFile::kLittleEndian);
    VValue value;
    value.Serialize(file);
    EXPECT_EQ(value.GetInt(), 0x01020304);
  }
  // A code outside the table reads as the unknown type and frees what was held.
  {
    Reading in(Bytes({0xff, 0xff}));
    VAIFile file(in.File(), VAIFile::kReading);
    VValue value = StringValue("held");
    value.Serialize(file);
    EXPECT_EQ(value.GetType(), VValue::kUnknown);
  }
  // A payload cut short reads as zero.
  {
    Reading in(Bytes({0, 3, 0x12}));
    VAIFile file(in.File(), VAIFile::kReading);
    VValue value(9);
    value.Serialize(file);
    EXPECT_EQ(value.GetType(), VValue::kInt);
    // The one byte that arrived is the highest of the four, and the missing three count as zero;
    // the old 9 is gone.
    EXPECT_EQ(value.GetInt(), 0x12000000);
  }
}

// Bits are numbered from the lowest bit of each byte: index 11 is byte 1, mask 0x08. It writes to
// the buffer directly and does not check the bit count, which lets the tests set padding bits; the
// index must still lie inside the allocated bytes.
void SetBit(VBitString& bits, int index, bool on) {
  std::uint8_t& byte = bits.Bytes().GetBytes()[index / 8];
  auto mask = static_cast<std::uint8_t>(1u << (index % 8));
  byte = on ? (byte | mask) : (byte & ~mask);
}

TEST(BitStringTest, EqualityIgnoresBitsBeyondTheCount) {
  VBitString a(12);
  VBitString b(12);
  EXPECT_EQ(a.GetBitCount(), 12);
  EXPECT_EQ(a.Bytes().GetLength(), 2u);
  EXPECT_TRUE(a.IsEqual(&b));
  // Twelve bits take two bytes, so index 13 lies in the buffer but past the count. A plain
  // comparison of the bytes would call these two different.
  SetBit(b, 13, true);
  EXPECT_TRUE(a.IsEqual(&b));
  // Index 11 is the last counted bit, so here the partly used byte does matter.
  SetBit(b, 11, true);
  EXPECT_FALSE(a.IsEqual(&b));
  SetBit(a, 11, true);
  SetBit(a, 3, true);
  EXPECT_FALSE(a.IsEqual(&b));  // a whole byte differs
  SetBit(b, 3, true);
  EXPECT_TRUE(a.IsEqual(&b));

  VBitString eight(8);
  VBitString otherEight(8);
  // With eight bits there is no partly used byte, and the top bit of the last byte must still be
  // compared.
  SetBit(eight, 7, true);
  EXPECT_FALSE(eight.IsEqual(&otherEight));

  // Different counts differ even when every byte matches.
  VBitString sixteen(16);
  // Fifteen and sixteen bits both take two bytes, all zero here, so only the count tells them
  // apart.
  VBitString fifteen(15);
  EXPECT_FALSE(sixteen.IsEqual(&fifteen));
  VBitString none;
  VBitString alsoNone(0);
  EXPECT_TRUE(none.IsEqual(&alsoNone));
  VPoint point;
  EXPECT_FALSE(none.IsEqual(&point));
  EXPECT_FALSE(none.IsEqual(nullptr));
}

TEST(BitStringTest, CountKeeps29BitsAndSetFromCopies) {
  // The argument is bit 29 plus 9; keeping the low 29 bits leaves 9, which needs two bytes.
  VBitString masked(static_cast<std::int32_t>(0x20000009));
  EXPECT_EQ(masked.GetBitCount(), 9);
  EXPECT_EQ(masked.Bytes().GetLength(), 2u);

  VBitString source(20);
  SetBit(source, 19, true);
  VBitString target(3);
  EXPECT_EQ(target.SetFromBitString(source), &target);
  EXPECT_EQ(target.GetBitCount(), 20);
  EXPECT_TRUE(target.IsEqual(&source));
  // The bytes are copied into a buffer of the target's own, which had to grow from one byte to
  // three.
  EXPECT_NE(target.Bytes().GetBytes(), source.Bytes().GetBytes());
  EXPECT_EQ(target.SetFromBitString(target), &target);
  EXPECT_EQ(target.GetBitCount(), 20);
}

TEST(BitStringTest, BinaryFormRoundTrips) {
  VBitString bits(12);
  SetBit(bits, 0, true);
  SetBit(bits, 9, true);
  Written out;
  {
    VAIFile file(out.File(), VAIFile::kWriting);
    bits.Serialize(file);
  }
  std::string written = out.Take();
  // The count is four big-endian bytes, then come the bits: index 0 sets 01 in the first byte and
  // index 9 sets 02 in the second.
  EXPECT_EQ(written, Bytes({0, 0, 0, 12, 0x01, 0x02}));

  // The reader sizes its buffer from the count, whatever it held before.
  Reading in(written);
  VAIFile file(in.File(), VAIFile::kReading);
  VBitString read;
  read.Serialize(file);
  EXPECT_EQ(read.GetBitCount(), 12);
  EXPECT_EQ(read.Bytes().GetLength(), 2u);
  EXPECT_TRUE(read.IsEqual(&bits));
}

// The constructor masks a count that is too large, but reading refuses it: 0x20000001 gives no
// bits rather than 1. In the second case the chunk has 6 bytes, 4 go to the count, and the 2 left
// cannot hold the 3 that 17 bits need.
TEST(BitStringTest, DamagedCountsGiveAnEmptyString) {
  struct Case {
    const char* name;
    std::string bytes;
    bool bounded;
  } cases[] = {
      {"count beyond 29 bits", Bytes({0x20, 0, 0, 1, 0xff}), false},
      {"chunk too short for the count", Bytes({0, 0, 0, 17, 0xff, 0xff}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading in(c.bytes);
    VAIFile file(in.File(), VAIFile::kReading | (c.bounded ? VAIFile::kBounded : 0));
    // Only a bounded file has a chunk to measure against, so the first case has to be caught by
    // the count alone.
    if (c.bounded) {
      ASSERT_TRUE(file.PushChunk(static_cast<std::uint32_t>(c.bytes.size())));
    }
    // Starts with 40 bits so that contents left over from before would be noticed.
    VBitString read(40);
    read.Serialize(file);
    EXPECT_EQ(read.GetBitCount(), 0);
    EXPECT_EQ(read.Bytes().GetLength(), 0u);
    VBitString empty;
    EXPECT_TRUE(read.IsEqual(&empty));
  }
  // A count that the chunk holds exactly is read.
  Reading in(Bytes({0, 0, 0, 16, 0xaa, 0x55}));
  VAIFile file(in.File(), VAIFile::kReading | VAIFile::kBounded);
  // Four bytes of count and two of data: 16 bits fill the chunk to its last byte.
  ASSERT_TRUE(file.PushChunk(6));
  VBitString read;
  read.Serialize(file);
  EXPECT_EQ(read.GetBitCount(), 16);
  EXPECT_EQ(read.Bytes().GetBytes()[1], 0x55);
}

TEST(ValueRecordsTest, StartUpMakesTheRecordsSilently) {
  testing::internal::CaptureStderr();
  InitializeLibrary();
  std::string err = testing::internal::GetCapturedStderr();
  // Looks for the failure message only, so other output on the error stream does not fail the
  // test.
  EXPECT_EQ(err.find("classes failed to initialize"), std::string::npos) << err;
  for (const char* name : {"VBitString", "VColour", "VPoint", "VRect", "VSize", "VValue"}) {
    VClass* record = VClass::FindClass(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_EQ(record->GetParent(), VObject::StaticClass()) << name;
    VObject* made = record->CreateInstance();
    ASSERT_NE(made, nullptr) << name;
    // The object must report the same record that made it, not merely one with an equal name.
    EXPECT_EQ(made->GetClass(), record) << name;
    made->Release();
  }
}

}  // namespace
