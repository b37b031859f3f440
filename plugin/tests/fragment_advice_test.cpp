// The advice for dropouts of replies larger than one packet of the way to the unit.
#include <gtest/gtest.h>

#include <string>

#include "FragmentAdvice.h"

namespace {

// Runs a table of block sizes and MTUs through FragmentAdvice and compares the whole text, or
// checks that there is none. Each row becomes a test named by its first field, so these names must
// be unique and free of spaces.
struct FragmentCase {
  const char* name;
  int frames;
  int mtu;
  const char* advice;  // null: none
};

class FragmentAdviceTable : public testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentAdviceTable, AdvisesABlockThatFitsOnePacket) {
  const FragmentCase& c = GetParam();
  // The marker shows that a call without advice leaves the caller's buffer as it was.
  char text[200] = "untouched";
  const bool advised = FragmentAdvice(c.frames, c.mtu, text, sizeof text);
  if (!c.advice) {
    EXPECT_FALSE(advised);
    EXPECT_STREQ(text, "untouched");
    return;
  }
  ASSERT_TRUE(advised);
  EXPECT_EQ(std::string(text), c.advice);
}

// A frame adds 8 bytes to 144 of heads: at MTU 1500, 256 frames make 2,192 bytes and 128 make
// 1,168. The advice names 128, not the 169 that would just fit. At MTU 200 only 7 frames fit, and
// the text names no size.
INSTANTIATE_TEST_SUITE_P(
    Table, FragmentAdviceTable,
    testing::Values(
        FragmentCase{"EthernetAt256", 256, 1500,
                     "Sound drops out: blocks of 256 samples cross the network in pieces (MTU 1500). Use a block size "
                     "of 128 samples or less."},
        // 169 frames and the heads make 1,496 bytes; 170 make 1,504.
        FragmentCase{"TheMostThatFits", 169, 1500, nullptr},
        FragmentCase{"OneFrameMore", 170, 1500,
                     "Sound drops out: blocks of 170 samples cross the network in pieces (MTU 1500). Use a block size "
                     "of 128 samples or less."},
        FragmentCase{"JumboFrames", 1024, 9000, nullptr},
        FragmentCase{"BeyondJumboFrames", 2048, 9000,
                     "Sound drops out: blocks of 2048 samples cross the network in pieces (MTU 9000). Use a block "
                     "size of 1024 samples or less."},
        FragmentCase{"Loopback", 8173, 65536, nullptr}, FragmentCase{"UnknownMtu", 256, 0, nullptr},
        FragmentCase{"NoBlock", 0, 1500, nullptr},
        FragmentCase{"AWayTooNarrowForAnyBlockSize", 64, 200,
                     "Sound drops out: blocks of 64 samples cross the network in pieces (MTU 200)."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
