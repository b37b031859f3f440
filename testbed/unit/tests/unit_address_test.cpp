// Unit addresses for tests that run side by side.
#include <gtest/gtest.h>

#include <string>

#include "sim/SimUnit.h"
#include "sim/UnitAddress.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;

namespace {

// The ASSERT leaves only this helper, not the calling test; it keeps the lines below from
// dereferencing an empty optional.
void ExpectTestAddress(const std::string& text) {
  const auto address = ParseIPv4(text);
  ASSERT_TRUE(address) << text;
  EXPECT_EQ(*address >> 24, 127u) << text;
  EXPECT_NE((*address >> 16) & 0xff, 0u) << text;  // 127.0.x.x stays for hand-picked addresses
  EXPECT_NE(*address & 0xff, 0u) << text;
  EXPECT_NE(*address & 0xff, 255u) << text;
}

}  // namespace

TEST(UnitAddress, EachCallInATestGetsItsOwnLoopbackAddress) {
  const std::string first = AllocateUnitAddress();
  const std::string second = AllocateUnitAddress();
  ExpectTestAddress(first);
  ExpectTestAddress(second);
  EXPECT_NE(first, second);
}

TEST(UnitAddress, SameSeedGivesTheSameAddressUntilItIsTaken) {
  const std::string seed = "UnitAddress.SameSeed";
  const std::string picked = PickUnitAddress(seed);
  ExpectTestAddress(picked);
  EXPECT_EQ(PickUnitAddress(seed), picked);

  // Once started, `holder` occupies the picked address until the test ends, so the same seed now
  // has to lead to another one.
  SimUnit holder(UnitConfig{.address = picked});
  ASSERT_TRUE(holder.Start());
  const std::string next = PickUnitAddress(seed);
  ExpectTestAddress(next);
  EXPECT_NE(next, picked);
  SimUnit neighbour(UnitConfig{.address = next});
  // Starting a second unit while `holder` still runs shows that the new address is really free.
  EXPECT_TRUE(neighbour.Start());
}

TEST(UnitAddress, TextAndValues) {
  EXPECT_EQ(ParseIPv4("127.0.0.2"), 0x7f000002u);
  EXPECT_EQ(FormatIPv4(0x7f0a0b0cu), "127.10.11.12");
  // The last entry has a trailing space: the whole text must be an address, not just its start.
  for (const char* bad : {"", "127.0.0", "127.0.0.256", "unit", "127.0.0.2 "}) EXPECT_FALSE(ParseIPv4(bad)) << bad;
}
