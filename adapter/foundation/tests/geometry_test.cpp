/*
 * Checks the plain geometry structs and the VPoint, VSize and VRect objects around them:
 * arithmetic, text forms, binary form, copying and class factories. Many tests walk a table of
 * inputs and expected results, filling the output with a marker value first so that a call that
 * writes nothing is noticed. The binary test writes the objects into a memory stream through
 * VAIFile, compares the raw bytes, then reads them back in the same order. Objects returned by
 * Copy and CreateInstance are released by the test, while the zero objects are shared and are not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/MemoryStreams.h"
#include "support/TakenText.h"
#include "SRect.h"
#include "VAIFile.h"
#include "VPoint.h"
#include "VRect.h"
#include "VSize.h"
#include "VString.h"

using namespace VFoundation;
using streamtest::Bytes;
using streamtest::Reading;
using streamtest::Written;
using texttest::Text;

namespace {

SRect Rect(int x, int y, int w, int h) { return SRect{{x, y}, {w, h}}; }

// Failures are reported at these lines, so a SCOPED_TRACE in the caller, as in the FromText table,
// tells which case failed.
void ExpectRect(const SRect& rect, int x, int y, int w, int h) {
  EXPECT_EQ(rect.origin.x, x);
  EXPECT_EQ(rect.origin.y, y);
  EXPECT_EQ(rect.size.width, w);
  EXPECT_EQ(rect.size.height, h);
}

TEST(GeometryTest, IntersectionClampsEmptyOverlapsToZeroSides) {
  // The expected origin is the larger of the two left and top edges, and the far corner is the
  // smaller one. In the first case 5 to min(10, 15) gives width 5. In the second, 20 to min(10,
  // 25) would give -10, which becomes 0 while the origin stays at 20.
  struct Case {
    SRect a, b;
    int x, y, w, h;
  } cases[] = {
      {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), 5, 5, 5, 5},
      {Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), 20, 20, 0, 0},
      {Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), 2, 3, 4, 5},  // contained
      {Rect(-5, -5, 10, 10), Rect(0, 0, 10, 10), 0, 0, 5, 5},
      // Right edges beyond the 32-bit range must not overflow.
      {Rect(2147483600, 0, 2147483647, 10), Rect(2147483640, 0, 100, 10), 2147483640, 0, 100, 10},
  };
  // In the last case the right edges are 4294967247 and 2147483740, both above 2147483647. The
  // smaller one minus the left edge 2147483640 gives the expected width of 100.
  for (const Case& c : cases) {
    SRect result = Rect(9, 9, 9, 9);
    c.a.Intersection(c.b, result);
    ExpectRect(result, c.x, c.y, c.w, c.h);
  }
}

TEST(GeometryTest, InsetMovesAndShrinks) {
  // The inset is taken off both sides, so the width is 10 - 2 * 2 = 6 and the height 10 - 2 * 3 =
  // 4. Negative insets grow the rectangle: the origin moves out by 1 and the width gains 2.
  ExpectRect(Rect(0, 0, 10, 10).Inset(2, 3), 2, 3, 6, 4);
  ExpectRect(Rect(5, 5, 10, 10).Inset(-1, -2), 4, 3, 12, 14);
}

TEST(GeometryTest, PointArithmetic) {
  SPoint a{3, -4};
  SPoint b{10, 20};
  SPoint sum;
  SPoint difference;
  a.Add(b, sum);
  // The argument is subtracted from the object, not the reverse: -4 - 20 = -24.
  a.Subtract(b, difference);
  EXPECT_EQ(sum.x, 13);
  EXPECT_EQ(sum.y, 16);
  EXPECT_EQ(difference.x, -7);
  EXPECT_EQ(difference.y, -24);
}

TEST(GeometryTest, RectangleTextIsWrittenOnlyWhenItFits) {
  char buffer[64];
  EXPECT_TRUE(Rect(1, 2, 3, 4).ToText(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "[x:1 y:2 w:3 h:4]");

  // The lowest int is spelt as a subtraction because 2147483648 does not fit an int before the
  // minus is applied.
  EXPECT_TRUE(Rect(-2147483647 - 1, 2147483647, 0, 0).ToText(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "[x:-2147483648 y:2147483647 w:0 h:0]");

  char small[10];
  // With no terminator in the array beforehand, the empty string below proves that a failed ToText
  // still terminates the buffer.
  std::memset(small, 'z', sizeof small);
  EXPECT_FALSE(Rect(1, 2, 3, 4).ToText(small, sizeof small));
  EXPECT_STREQ(small, "");

  // 17 characters need 18 bytes.
  char exact[18];
  EXPECT_TRUE(Rect(1, 2, 3, 4).ToText(exact, sizeof exact));
  EXPECT_STREQ(exact, "[x:1 y:2 w:3 h:4]");
  // One byte less leaves no room for the terminator, and a null buffer is refused whatever size is
  // claimed.
  EXPECT_FALSE(Rect(1, 2, 3, 4).ToText(exact, 17));
  EXPECT_FALSE(Rect(1, 2, 3, 4).ToText(nullptr, 64));
}

TEST(GeometryTest, RectangleTextIsRead) {
  // Square, round and curly brackets are accepted with optional spaces, and reading ends at the
  // closing bracket. Numbers outside 32 bits saturate, so 99999999999 reads as 2147483647.
  // Positions may be negative, sizes may not.
  struct Case {
    const char* text;
    bool ok;
    int x, y, w, h;
  } cases[] = {
      {"[x:1 y:2 w:3 h:4]", true, 1, 2, 3, 4},
      {"(x:1 y:2 w:3 h:4)", true, 1, 2, 3, 4},
      {"{ x=1 y=2 w=3 h=4 }", true, 1, 2, 3, 4},
      {"  [ x : 10  y : -20 w : 30 h : 40 ] trailing text", true, 10, -20, 30, 40},
      {"[x:-5 y:2 w:3 h:4]", true, -5, 2, 3, 4},
      {"[a:1b:2c:3d:4]", true, 1, 2, 3, 4},  // labels are any character
      {"[x:99999999999 y:-99999999999 w:0 h:0]", true, 2147483647, -2147483647 - 1, 0, 0},
      {"[x:1 y=2 w:3 h:4]", false, 0, 0, 0, 0},  // mixed separators
      {"[x:1 y:2 w:3 h:4)", false, 0, 0, 0, 0},  // wrong closing bracket
      {"[x:1 y:2 w:-3 h:4]", false, 0, 0, 0, 0},
      {"[x:1 y:2 w:3 h:-4]", false, 0, 0, 0, 0},
      {"<x:1 y:2 w:3 h:4>", false, 0, 0, 0, 0},
      {"[x:1 y:2 w:3]", false, 0, 0, 0, 0},
      {"[x:1 y:2 w:3 h:4", false, 0, 0, 0, 0},
      {"[x:1 y:2 w:3 h:]", false, 0, 0, 0, 0},
      {"[x:- y:2 w:3 h:4]", false, 0, 0, 0, 0},
      {"[x", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The sevens show that a failed read clears the rectangle to zeros rather than leaving it
    // unchanged.
    SRect rect = Rect(7, 7, 7, 7);
    EXPECT_EQ(rect.FromText(c.text), c.ok);
    ExpectRect(rect, c.x, c.y, c.w, c.h);
  }
  SRect rect = Rect(7, 7, 7, 7);
  EXPECT_FALSE(rect.FromText(nullptr));
  ExpectRect(rect, 0, 0, 0, 0);
}

TEST(GeometryTest, RectangleTextRoundTrips) {
  char buffer[64];
  SRect original = Rect(-12, 34, 0, 2147483647);
  ASSERT_TRUE(original.ToText(buffer, sizeof buffer));
  SRect read;
  ASSERT_TRUE(read.FromText(buffer));
  ExpectRect(read, -12, 34, 0, 2147483647);
}

TEST(GeometryTest, BinaryFormsAreBigEndian32BitIntegers) {
  Written out;
  {
    // The inner scope ends the writing VAIFile before the bytes are collected.
    VAIFile file(out.File(), VAIFile::kWriting);
    VPoint point(SPoint{1, -2});
    VSize size(SSize{3, 4});
    VRect rect(5, 6, 7, 0x01020304);
    point.Serialize(file);
    size.Serialize(file);
    rect.Serialize(file);
  }
  // Eight integers give 32 bytes with no tags or lengths between them. -2 is ff ff ff fe in two's
  // complement, and 0x01020304 makes the byte order visible as 1, 2, 3, 4.
  std::string expected = Bytes(
      {0, 0, 0, 1, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 1, 2, 3, 4});
  std::string written = out.Take();
  EXPECT_EQ(written, expected);

  Reading in(written);
  VAIFile file(in.File(), VAIFile::kReading);
  VPoint point;
  VSize size;
  VRect rect;
  // The same Serialize call reads or writes according to the file's mode. Nothing in the stream
  // marks where an object starts, so the reading order must match the writing order.
  point.Serialize(file);
  size.Serialize(file);
  rect.Serialize(file);
  EXPECT_EQ(point.GetPoint().x, 1);
  EXPECT_EQ(point.GetPoint().y, -2);
  EXPECT_EQ(size.GetSize().width, 3);
  EXPECT_EQ(size.GetSize().height, 4);
  ExpectRect(rect.GetRect(), 5, 6, 7, 0x01020304);
}

TEST(GeometryTest, Descriptions) {
  VPoint point(SPoint{1, -2});
  VSize size(SSize{3, 4});
  VRect rect(5, 6, 7, 8);
  EXPECT_STREQ(point.Description().CString(), "[VPoint] x:1 y:-2");
  EXPECT_STREQ(size.Description().CString(), "[VSize] width:3 height:4");
  EXPECT_STREQ(rect.Description().CString(), "[VRect] origin: (5,6) size: (7, 8)");
}

TEST(GeometryTest, PointText) {
  VPoint point(SPoint{-3, 42});
  EXPECT_EQ(Text(point.GetTextValue()), "-3,42");

  // A missing or unreadable number gives 0, and so does "-3"; a third number is ignored and large
  // ones saturate.
  struct Case {
    const char* text;
    int x, y;
  } cases[] = {
      {"-3,7", 0, 7},  {"12,34", 12, 34}, {" 5, 6", 5, 6},
      {"8", 8, 0},     {"", 0, 0},        {",9", 0, 9},
      {"1,2,3", 1, 2}, {"abc,4", 0, 4},   {"99999999999,1", 2147483647, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 11, so a coordinate that SetTextValue leaves alone is caught.
    point.SetPoint(SPoint{11, 11});
    point.SetTextValue(c.text);
    EXPECT_EQ(point.GetPoint().x, c.x);
    EXPECT_EQ(point.GetPoint().y, c.y);
  }
  point.SetTextValue(nullptr);
  EXPECT_EQ(point.GetPoint().x, 0);
}

TEST(GeometryTest, CopiesKeepValuesAndOnlySizesCompareByValue) {
  VPoint point(SPoint{1, 2});
  // Copy hands its caller a reference, which each part of this test gives back with Release.
  VPoint* pointCopy = point.Copy();
  EXPECT_EQ(pointCopy->GetPoint().x, 1);
  EXPECT_EQ(pointCopy->GetPoint().y, 2);
  EXPECT_FALSE(point.IsEqual(pointCopy));  // the root's identity
  pointCopy->Release();

  VRect rect(1, 2, 3, 4);
  VRect* rectCopy = rect.Copy();
  ExpectRect(rectCopy->GetRect(), 1, 2, 3, 4);
  rectCopy->Release();

  VSize size(SSize{3, 4});
  VSize* sizeCopy = size.Copy();
  EXPECT_TRUE(size.IsEqual(sizeCopy));
  sizeCopy->SetSize(SSize{3, 5});
  EXPECT_FALSE(size.IsEqual(sizeCopy));
  sizeCopy->Release();
  EXPECT_FALSE(size.IsEqual(nullptr));
  // The same two numbers in another class must not match, so IsEqual has to look at the class
  // before the values.
  VPoint samePoint(SPoint{3, 4});
  EXPECT_FALSE(size.IsEqual(&samePoint));
}

TEST(GeometryTest, FactoriesAndSharedZeroObjects) {
  VObject* made = VRect::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  ExpectRect(static_cast<VRect*>(made)->GetRect(), 0, 0, 0, 0);
  made->Release();
  made = VPoint::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), VPoint::StaticClass());
  made->Release();
  made = VSize::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), VSize::StaticClass());
  made->Release();

  ASSERT_NE(VPoint::ZeroPoint(), nullptr);
  // Every call gives the same object, so changing it would change the zero point for all its
  // users.
  EXPECT_EQ(VPoint::ZeroPoint(), VPoint::ZeroPoint());
  EXPECT_EQ(VPoint::ZeroPoint()->GetPoint().x, 0);
  ASSERT_NE(VRect::ZeroRect(), nullptr);
  ExpectRect(VRect::ZeroRect()->GetRect(), 0, 0, 0, 0);
}

}  // namespace
