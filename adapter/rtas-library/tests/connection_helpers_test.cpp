// The checked connection tables and port records the effect processes share.
#include <gtest/gtest.h>

#include "ConnectionHelpers.h"

namespace {

TEST(ConnectionHelpers, ClearAndCheckedAccess) {
  std::intptr_t inputs[3] = {1, 2, 3};
  std::intptr_t outputs[2] = {4, 5};
  // The output count is 0, so the outputs keep their values although the pointer is valid.
  ClearConnections(inputs, outputs, 3, 0);
  EXPECT_EQ(inputs[2], 0);
  EXPECT_EQ(outputs[0], 4);
  // A null table is skipped even with a count of 5, and the outputs are still cleared.
  ClearConnections(nullptr, outputs, 5, 2);
  EXPECT_EQ(outputs[1], 0);

  std::uint8_t flag = 7;
  // Places count from 1 to the table length; a bad place leaves the flag as it was.
  EXPECT_EQ(IsConnected(0, &flag, inputs, 3), -7106);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(IsConnected(4, &flag, inputs, 3), -7106);
  EXPECT_EQ(IsConnected(3, &flag, inputs, 3), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(IsFree(3, &flag, inputs, 3), 0);
  EXPECT_EQ(flag, 1);
  // Unlike IsConnected, IsFree answers 0 for a bad place and reports it as not free.
  EXPECT_EQ(IsFree(4, &flag, inputs, 3), 0);
  EXPECT_EQ(flag, 0);

  EXPECT_EQ(ConnectWithStatus(1, 9, inputs, 3, -7100), 0);
  // A taken place refuses a second value with the status the caller supplied, and keeps the first.
  EXPECT_EQ(ConnectWithStatus(1, 8, inputs, 3, -7100), -7100);
  EXPECT_EQ(inputs[0], 9);
  // The value 0 is accepted on a taken place and empties it.
  EXPECT_EQ(ConnectWithStatus(1, 0, inputs, 3, -7100), 0);
  EXPECT_EQ(inputs[0], 0);
  EXPECT_EQ(ConnectWithStatus(0, 8, inputs, 3, -7100), -7106);
  EXPECT_EQ(Disconnect(0, inputs, 3), -7106);
  EXPECT_EQ(Disconnect(1, inputs, 3), -7107);
  inputs[1] = 4;
  EXPECT_EQ(Disconnect(2, inputs, 3), 0);
  EXPECT_EQ(inputs[1], 0);
}

TEST(ConnectionHelpers, SettingsGoToEverySetTarget) {
  SConnectionRecord source{nullptr, 10, 11, 12};
  SConnectionRecord a{nullptr, 1, 2, 3};
  SConnectionRecord b{nullptr, 4, 5, 6};
  const std::intptr_t targets[3] = {reinterpret_cast<std::intptr_t>(&a), 0, reinterpret_cast<std::intptr_t>(&b)};
  // A null source copies nothing and still answers 0.
  EXPECT_EQ(CopyConnectionSettings(nullptr, targets, 3), 0);
  EXPECT_EQ(a.settingA, 2);
  // The unset middle target is skipped without ending the loop, so b is reached. Only the two
  // settings are copied; sampleCount stays 1.
  EXPECT_EQ(CopyConnectionSettings(&source, targets, 3), 0);
  EXPECT_EQ(a.sampleCount, 1);
  EXPECT_EQ(a.settingA, 11);
  EXPECT_EQ(a.settingB, 12);
  EXPECT_EQ(b.settingA, 11);
  EXPECT_EQ(b.settingB, 12);
}

}  // namespace
