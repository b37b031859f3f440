// Connection bookkeeping over caller-owned arrays, and the moving of connection counters.
#include <gtest/gtest.h>

#include <vector>

#include "AS_Conn.h"
#include "ConnectionCounters.h"
#include "host_abi.h"

namespace {

// The connection arrays hold record addresses as integers, with 0 marking an empty place.
std::intptr_t Value(SConnectionRecord& record) { return reinterpret_cast<std::intptr_t>(&record); }

}  // namespace

TEST(AS_Conn, ClearsItsArraysAndCountsInSixteenBits) {
  // Filled with 7 so that the zeros checked below can only come from the constructor.
  std::intptr_t inputs[3] = {7, 7, 7};
  std::intptr_t outputs[2] = {7, 7};
  AS_Conn connections(3, 2, inputs, outputs);
  for (std::intptr_t value : inputs) EXPECT_EQ(value, 0);
  for (std::intptr_t value : outputs) EXPECT_EQ(value, 0);
  std::int16_t count = 0;
  EXPECT_EQ(connections.GetNumInputs(&count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(connections.GetNumOutputs(&count), 0);
  EXPECT_EQ(count, 2);

  // 0x10002 is 65538, whose low 16 bits are 2, so that is the count reported. Both sides may share
  // this buffer because it is long enough for the larger one.
  std::vector<std::intptr_t> many(0x10002, 7);
  AS_Conn wide(0x10002, 0x10001, many.data(), many.data());
  EXPECT_EQ(wide.GetNumInputs(&count), 0);
  EXPECT_EQ(count, 2);
}

// Runs the same steps on inputs and outputs through member pointers. Only the code for a taken
// place differs; a bad index gives -7106 and disconnecting an empty place gives -7107 on both.
TEST(AS_Conn, EachSideAnswersWithItsOwnCodes) {
  std::intptr_t inputs[2] = {};
  std::intptr_t outputs[2] = {};
  AS_Conn connections(2, 2, inputs, outputs);
  const struct {
    const char* name;
    std::int32_t (AS_Conn::*connect)(std::int32_t, std::intptr_t);
    std::int32_t (AS_Conn::*disconnect)(std::int32_t);
    std::int32_t (AS_Conn::*isConnected)(std::int32_t, std::uint8_t*);
    std::intptr_t* values;
    std::int32_t taken;
  } sides[] = {
      {"inputs", &AS_Conn::ConnectInput, &AS_Conn::DisconnectInput, &AS_Conn::IsInputConnected, inputs, -7100},
      {"outputs", &AS_Conn::ConnectOutput, &AS_Conn::DisconnectOutput, &AS_Conn::IsOutputConnected, outputs, -7101},
  };
  for (const auto& side : sides) {
    SCOPED_TRACE(side.name);
    std::uint8_t connected = 9;
    EXPECT_EQ((connections.*side.isConnected)(1, &connected), 0);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ((connections.*side.connect)(1, 0x1111), 0);
    // Places count from 1, so place 1 is element 0 of the caller's array.
    EXPECT_EQ(side.values[0], 0x1111);
    EXPECT_EQ((connections.*side.connect)(1, 0x2222), side.taken);
    // A refused connection must leave the earlier value in place.
    EXPECT_EQ(side.values[0], 0x1111);
    EXPECT_EQ((connections.*side.isConnected)(1, &connected), 0);
    EXPECT_EQ(connected, 1);
    // A value of 0 empties a taken place.
    EXPECT_EQ((connections.*side.connect)(1, 0), 0);
    EXPECT_EQ(side.values[0], 0);
    EXPECT_EQ((connections.*side.disconnect)(1), -7107);
    EXPECT_EQ((connections.*side.connect)(2, 0x3333), 0);
    EXPECT_EQ((connections.*side.disconnect)(2), 0);
    EXPECT_EQ(side.values[1], 0);
    // With two places these are the index just below the range, the one just past it and a
    // negative one.
    for (std::int32_t index : {0, 3, -1}) {
      EXPECT_EQ((connections.*side.connect)(index, 0x4444), -7106) << index;
      EXPECT_EQ((connections.*side.disconnect)(index), -7106) << index;
      EXPECT_EQ((connections.*side.isConnected)(index, &connected), -7106) << index;
    }
  }
  // The loop left output 1 empty by connecting 0 to it, so it starts out free.
  std::uint8_t free = 9;
  EXPECT_EQ(connections.IsOutputFree(1, &free), 0);
  EXPECT_EQ(free, 1);
  connections.ConnectOutput(1, 0x5555);
  EXPECT_EQ(connections.IsOutputFree(1, &free), 0);
  EXPECT_EQ(free, 0);
  // Unlike IsOutputConnected, this query answers an index out of range with status 0 and not free.
  EXPECT_EQ(connections.IsOutputFree(3, &free), 0);
  EXPECT_EQ(free, 0);
}

TEST(ConnectionCounters, TheFirstSourcesCountMovesToEveryTarget) {
  SConnectionRecord a{nullptr, 32, 0, 0};
  SConnectionRecord b{nullptr, 7, 0, 0};
  SConnectionRecord x{nullptr, 1, 0, 0};
  SConnectionRecord y{nullptr, 2, 0, 0};
  const std::intptr_t sources[] = {Value(a), 0, Value(b)};
  const std::intptr_t targets[] = {Value(x), 0, Value(y)};
  std::int32_t accumulator = 100;
  MoveConnectionCounters(sources, targets, &accumulator, 3, 3);
  // The first source holds 32, so the accumulator goes from 100 to 132, x from 1 to 33 and y from
  // 2 to 34. The 7 in b is added nowhere and only cleared, and the empty places are skipped.
  EXPECT_EQ(accumulator, 132);
  EXPECT_EQ(x.sampleCount, 33);
  EXPECT_EQ(y.sampleCount, 34);
  EXPECT_EQ(a.sampleCount, 0);
  EXPECT_EQ(b.sampleCount, 0);

  // Without a first source nothing is added, and the other sources are still cleared.
  b.sampleCount = 5;
  const std::intptr_t later[] = {0, Value(b)};
  MoveConnectionCounters(later, targets, &accumulator, 2, 3);
  EXPECT_EQ(accumulator, 132);
  EXPECT_EQ(x.sampleCount, 33);
  EXPECT_EQ(b.sampleCount, 0);

  // Counters wrap rather than overflow.
  a.sampleCount = 2147483647;
  x.sampleCount = 1;
  accumulator = 0;
  const std::intptr_t one[] = {Value(a)};
  const std::intptr_t target[] = {Value(x)};
  MoveConnectionCounters(one, target, &accumulator, 1, 1);
  // 1 plus 2147483647 wraps to the lowest 32-bit value, written as a subtraction because
  // 2147483648 does not fit in a 32-bit int.
  EXPECT_EQ(x.sampleCount, -2147483647 - 1);
}
