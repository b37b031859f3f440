// A connection table with checked places inside a longer array.
#include <gtest/gtest.h>

#include "ConnectionTable.h"

TEST(ConnectionTable, CheckedPlacesBehaveAsTheHelpers) {
  // Two checked places in an array of four, with -7777 as the answer for a taken place.
  ConnectionTable table(2, 4, -7777);
  std::uint8_t connected = 9;
  EXPECT_EQ(table.Connect(1, 0x10), 0);
  EXPECT_EQ(table.Connect(1, 0x20), -7777);
  EXPECT_EQ(table.GetValue(1), 0x10);
  EXPECT_EQ(table.IsConnected(1, &connected), 0);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(table.Disconnect(1), 0);
  EXPECT_EQ(table.Disconnect(1), -7107);
  EXPECT_EQ(table.Connect(2, 0x30), 0);
  // Connecting 0 empties a taken place instead of being refused.
  EXPECT_EQ(table.Connect(2, 0), 0);
  EXPECT_EQ(table.GetValue(2), 0);
}

TEST(ConnectionTable, PlacesBeyondTheFixedCountAreAlwaysFree) {
  ConnectionTable table(2, 4, -7777);
  // Places 3 and 4 exist in the array but lie past the checked two: connecting and disconnecting
  // succeed, yet they report free. Places 5, 0 and -1 are outside the array and fail.
  const struct {
    std::int32_t index;
    std::int32_t connectedAnswer;
    std::uint8_t free;
    std::int32_t disconnectAnswer;
  } cases[] = {{3, 0, 1, 0}, {4, 0, 1, 0}, {5, -7106, 0, -7106}, {0, -7106, 0, -7106}, {-1, -7106, 0, -7106}};
  for (const auto& c : cases) {
    std::uint8_t connected = 9, free = 9;
    EXPECT_EQ(table.Connect(c.index, 0x40), c.index == 3 || c.index == 4 ? 0 : -7106) << c.index;
    EXPECT_EQ(table.IsConnected(c.index, &connected), c.connectedAnswer) << c.index;
    // The flag is meaningful only when the call succeeded.
    if (c.connectedAnswer == 0) {
      EXPECT_EQ(connected, 0) << c.index;
    }
    EXPECT_EQ(table.IsFree(c.index, &free), 0) << c.index;
    EXPECT_EQ(free, c.free) << c.index;
    EXPECT_EQ(table.Disconnect(c.index), c.disconnectAnswer) << c.index;
  }
  // Connecting never grows the array; growing beyond it doubles the requested place.
  EXPECT_EQ(table.GetLength(), 4);
  table.Grow(4);
  EXPECT_EQ(table.GetLength(), 4);
  // Five exceeds the length of four, so the new length is 2 * 5 = 10.
  table.Grow(5);
  EXPECT_EQ(table.GetLength(), 10);
  // The value connected above was stored although the place reported free, and growing keeps it.
  EXPECT_EQ(table.GetValue(3), 0x40);
  EXPECT_EQ(table.GetValue(10), 0);
}
