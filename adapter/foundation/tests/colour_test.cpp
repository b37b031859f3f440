/*
 * Checks VColour through its public calls: integer components with limits, float and HSL
 * conversion, comma-separated text, equality, copying, naming and the stock colours. Component
 * checks go through ExpectRGBA, and table-driven tests wrap it in a trace so a failure names its
 * row. Named colours and live instances are counted process-wide, so those counts are compared
 * with values read at the start of the test. Colours from new, Copy or CreateInstance are released
 * by the test, while stock colours are only borrowed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/TakenText.h"
#include "VColour.h"
#include "VPoint.h"
#include "VString.h"

using namespace VFoundation;
using texttest::Text;

namespace {

// Uses EXPECT, not ASSERT, so a wrong red still lets the other three components be reported.
void ExpectRGBA(const VColour& colour, int r, int g, int b, int a) {
  EXPECT_EQ(colour.GetRed(), r);
  EXPECT_EQ(colour.GetGreen(), g);
  EXPECT_EQ(colour.GetBlue(), b);
  EXPECT_EQ(colour.GetAlpha(), a);
}

TEST(ColourTest, ComponentsAreLimitedTo0To255) {
  VColour colour(300, -4, 128, 255);
  ExpectRGBA(colour, 255, 0, 128, 255);
  // Red sits in the low byte and blue in the third: 128 * 65536 + 255 is 0x008000FF. Alpha has no
  // place in the value.
  EXPECT_EQ(colour.ToCOLORREF(), 128u * 65536u + 255u);

  colour.SetRed(-1);
  colour.SetGreen(256);
  colour.SetBlue(std::numeric_limits<std::int32_t>::min());
  colour.SetAlpha(std::numeric_limits<std::int32_t>::max());
  ExpectRGBA(colour, 0, 255, 0, 255);
  colour.SetRGBA(1, 2, 3, -9);
  ExpectRGBA(colour, 1, 2, 3, 0);

  // The low byte 0x11 becomes red. Since the value carries no alpha, the colour starts out opaque
  // at 255.
  VColour fromColorref(0x00332211u);
  ExpectRGBA(fromColorref, 0x11, 0x22, 0x33, 255);
  EXPECT_EQ(fromColorref.ToCOLORREF(), 0x00332211u);

  VColour byFactory;
  ExpectRGBA(byFactory, 0, 0, 0, 255);
  VObject* made = VColour::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  ExpectRGBA(*static_cast<VColour*>(made), 0, 0, 0, 255);
  made->Release();
}

TEST(ColourTest, FloatForms) {
  VColour colour(255, 0, 51, 255);
  EXPECT_FLOAT_EQ(colour.GetRedFloat(), 1.0f);
  EXPECT_FLOAT_EQ(colour.GetGreenFloat(), 0.0f);
  EXPECT_FLOAT_EQ(colour.GetBlueFloat(), 0.2f);

  struct Case {
    float in;
    int out;
  } cases[] = {
      {0.5f, 127},  // 127.5 truncated
      {1.0f, 255},
      {0.999f, 254},
      {2.0f, 255},
      {-0.5f, 0},
      {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1e30f, 255},
  };
  // Values scale by 255 and truncate: 0.999 gives 254.745, hence 254. Infinities, NaN and 1e30
  // need handling before the cast, because converting a float that does not fit an integer is
  // undefined in C++.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    colour.SetRedFloat(c.in);
    colour.SetGreenFloat(c.in);
    colour.SetBlueFloat(c.in);
    ExpectRGBA(colour, c.out, c.out, c.out, 255);
  }
}

TEST(ColourTest, HueSaturationLightness) {
  struct Case {
    int r, g, b;
    // Hue is a fraction of a full turn, so green at 120 degrees is 1/3. The order matches the
    // arguments of GetHSL, with lightness before saturation.
    float hue, lightness, saturation;
  } cases[] = {
      {255, 0, 0, 0.0f, 0.5f, 1.0f},
      {0, 255, 0, 1.0f / 3.0f, 0.5f, 1.0f},
      {0, 0, 255, 2.0f / 3.0f, 0.5f, 1.0f},
      {255, 255, 0, 1.0f / 6.0f, 0.5f, 1.0f},
      {128, 128, 128, 0.0f, 128.0f / 255.0f, 0.0f},
      {255, 255, 255, 0.0f, 1.0f, 0.0f},
      {0, 0, 0, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    VColour colour(c.r, c.g, c.b, 77);
    float hue = -1;
    float lightness = -1;
    float saturation = -1;
    colour.GetHSL(hue, lightness, saturation);
    EXPECT_NEAR(hue, c.hue, 1e-5);
    EXPECT_NEAR(lightness, c.lightness, 1e-5);
    EXPECT_NEAR(saturation, c.saturation, 1e-5);

    // Starts from 9, 9, 9 so that a conversion that stored nothing would fail, while alpha 77 must
    // survive SetHSL.
    VColour back(9, 9, 9, 77);
    back.SetHSL(c.hue, c.lightness, c.saturation);
    ExpectRGBA(back, c.r, c.g, c.b, 77);
  }

  // Lightness below one half, and a hue that lands beyond 1 for red.
  VColour dark(0, 0, 0, 255);
  // By the usual HSL formula red is looked up at 0.9 + 1/3 = 1.233, which has to wrap to 0.233.
  // The tolerance is wider here because components are rounded to steps of 1/255.
  dark.SetHSL(0.9f, 0.25f, 0.5f);
  float hue, lightness, saturation;
  dark.GetHSL(hue, lightness, saturation);
  EXPECT_NEAR(hue, 0.9f, 0.01f);
  EXPECT_NEAR(lightness, 0.25f, 0.01f);
  EXPECT_NEAR(saturation, 0.5f, 0.01f);
}

TEST(ColourTest, TextForm) {
  VColour colour(10, 20, 30, 40);
  EXPECT_EQ(Text(colour.GetTextValue()), "10, 20, 30, 40");
  EXPECT_EQ(Text(colour.GetTextValue(true)), "");
  EXPECT_EQ(Text(VColour(255, 255, 255, 255).GetTextValue()), "255, 255, 255, 255");

  struct Case {
    const char* text;
    int r, g, b, a;
  } cases[] = {
      {"10, 20", 10, 20, 0, 0}, {"1,2,3,4,5", 1, 2, 3, 4}, {"300,-5,7,99999999999999999999", 255, 0, 7, 255},
      {"", 0, 0, 0, 0},         {",,,9", 0, 0, 0, 9},      {"x, 12", 0, 12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Refilled before each row so that a component left over from earlier text shows up as 50.
    // Missing or unreadable fields become 0, a fifth field is ignored, and too many digits end at
    // 255.
    colour.SetRGBA(50, 50, 50, 50);
    colour.SetTextValue(c.text);
    ExpectRGBA(colour, c.r, c.g, c.b, c.a);
  }
  colour.SetTextValue(nullptr);
  ExpectRGBA(colour, 0, 0, 0, 0);
}

TEST(ColourTest, EqualityComparesComponentsOnly) {
  VColour a(1, 2, 3, 4, "first");
  VColour b(1, 2, 3, 4, "second");
  VColour c(1, 2, 3, 5);
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsEqual(&c));
  EXPECT_FALSE(a.IsEqual(nullptr));
  // An object of another class must be refused before its memory is read as colour components.
  VPoint point;
  EXPECT_FALSE(a.IsEqual(&point));
}

// A copy keeps the colour: deep copies of dictionaries and arrays must not turn
// colours black.
TEST(ColourTest, CopyKeepsComponentsAndName) {
  VColour red(255, 0, 0, 200, "warning");
  VColour* copy = red.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetClass(), VColour::StaticClass());
  ExpectRGBA(*copy, 255, 0, 0, 200);
  EXPECT_STREQ(copy->GetName(), "warning");
  // Same text at a different address: the copy has its own name, which stays valid whichever
  // colour dies first.
  EXPECT_NE(copy->GetName(), red.GetName());
  EXPECT_TRUE(red.IsEqual(copy));
  copy->Release();

  VColour constructed(red);
  ExpectRGBA(constructed, 255, 0, 0, 200);
  EXPECT_STREQ(constructed.GetName(), "warning");
  VColour assigned;
  assigned = red;
  ExpectRGBA(assigned, 255, 0, 0, 200);
  EXPECT_STREQ(assigned.GetName(), "warning");
}

// Named colours are listed once each and die with their last reference.
TEST(ColourTest, NamedColoursAreListedOnceAndDie) {
  std::int32_t named = VColour::CountNamedColours();
  std::int32_t live = VColour::StaticClass()->GetLiveCount();

  auto* colour = new VColour(1, 2, 3, 4);
  EXPECT_EQ(colour->GetName(), nullptr);
  EXPECT_EQ(VColour::CountNamedColours(), named);
  colour->SetName("one");
  colour->SetName("two");
  // Freeing the old text before copying the new one would read freed memory here.
  colour->SetName(colour->GetName());  // its own name
  EXPECT_STREQ(colour->GetName(), "two");
  EXPECT_EQ(VColour::CountNamedColours(), named + 1);

  VColour* copy = colour->Copy();
  // The copy carries the name and is therefore listed itself; setting its name to null takes it
  // off the list again.
  EXPECT_EQ(VColour::CountNamedColours(), named + 2);
  copy->SetName(nullptr);
  EXPECT_EQ(copy->GetName(), nullptr);
  EXPECT_EQ(VColour::CountNamedColours(), named + 1);
  copy->Release();

  EXPECT_EQ(colour->Release(), 0);
  EXPECT_EQ(VColour::CountNamedColours(), named);
  EXPECT_EQ(VColour::StaticClass()->GetLiveCount(), live);
}

TEST(ColourTest, StockColoursAreSharedAndExact) {
  struct Case {
    VColour* (*accessor)();
    int r, g, b;
  } cases[] = {
      {&VColour::Black, 0, 0, 0},
      {&VColour::Blue, 0, 0, 255},
      {&VColour::Green, 0, 128, 0},
      {&VColour::Grey, 128, 128, 128},
      {&VColour::LightBlue, 200, 200, 255},
      {&VColour::LightGrey, 192, 192, 192},
      {&VColour::LightGreen, 200, 255, 200},
      {&VColour::LightRed, 255, 200, 200},
      {&VColour::Red, 255, 0, 0},
      {&VColour::White, 255, 255, 255},
      {&VColour::Yellow, 255, 255, 0},
  };
  for (const Case& c : cases) {
    VColour* colour = c.accessor();
    ASSERT_NE(colour, nullptr);
    // A second call must return the same object, so the test does not release it.
    EXPECT_EQ(c.accessor(), colour);
    ExpectRGBA(*colour, c.r, c.g, c.b, 255);
    EXPECT_EQ(colour->GetName(), nullptr);
  }
}

}  // namespace
