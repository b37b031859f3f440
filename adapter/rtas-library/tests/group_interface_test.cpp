/*
 * Checks what a process group answers when it overrides almost nothing: default statuses, stored
 * defaults and the values the host broadcasts. A second group counts how host calls are entered
 * and left, to follow YieldHostCalls step by step. The component callback and the current process
 * group are reached through free functions and outlive a single group, so the tests that set them
 * clear them again.
 */
#include <gtest/gtest.h>

#include <string>

#include "CProcessGroupInterface.h"
#include "GroupSingleton.h"

namespace {

// Overrides a single method, so the other answers seen in these tests are the interface's own
// defaults.
class BareGroup : public CProcessGroupInterface {
 public:
  std::int32_t GetTypeIDs(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override { return 0; }
};

// Counts host-call depth the way the process group's lock does.
class NestingGroup : public BareGroup {
 public:
  // Entering and leaving both return the depth after the change, which tells the yielding code how
  // many levels are open.
  std::int32_t EnterHostCall() override {
    ++enters;
    return ++depth;
  }
  std::int32_t LeaveHostCall() override {
    ++leaves;
    return --depth;
  }
  int depth = 0;
  int enters = 0;
  int leaves = 0;
};

}  // namespace

TEST(GroupInterface, DefaultsOfTheBareGroup) {
  BareGroup group;
  // The known range is -6 to 167 with both ends included; the next line tries the neighbours just
  // outside.
  for (std::int16_t s : {-6, -1, 0, 167}) EXPECT_TRUE(group.IsKnownSelector(s)) << s;
  for (std::int16_t s : {-7, 168}) EXPECT_FALSE(group.IsKnownSelector(s)) << s;

  std::uint8_t name[256];
  EXPECT_EQ(group.GetManufacturerName(3, name), 0);
  // The name has its length in the first byte. A maximum of 3 cuts "Other" to "Oth", and a
  // negative one gives length 0.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Oth");
  EXPECT_EQ(group.GetManufacturerName(1000, name), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Other");
  EXPECT_EQ(group.GetManufacturerName(-1, name), 0);
  EXPECT_EQ(name[0], 0);

  std::int32_t answer = 9;
  std::uint32_t value = 9;
  EXPECT_EQ(group.QueryGroupFeature(21, &answer, 0, &value), 0);
  EXPECT_EQ(answer, 0);
  // With 0 as the third argument only the answer is written and the value keeps its 9; with 1 both
  // are written.
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(group.QueryGroupFeature(21, &answer, 1, &value), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(value, 27u);

  SFicPlugInStemFormats formats{1, 2, 3};
  EXPECT_EQ(group.GetStemFormats(0, 0, &formats), -7110);
  // The call fails but still writes its output, replacing 1, 2 and 3 with -100.
  EXPECT_EQ(formats.input, -100);
  EXPECT_EQ(formats.output, -100);
  EXPECT_EQ(formats.third, -100);

  std::uint8_t flag = 9;
  EXPECT_EQ(group.IsOutputEnabled(1, 1, 1, &flag), 0);
  EXPECT_EQ(flag, 1);
  std::int32_t attribute = 0;
  EXPECT_EQ(group.Routine88(1, 1, 1, &attribute), 0);
  EXPECT_EQ(attribute, 1);
  EXPECT_EQ(group.CompareChunk(1, 1, nullptr, &flag), -9007);
  EXPECT_EQ(group.GetPlugInSpec(nullptr, 0, 0), -7055);
  EXPECT_EQ(group.Routine156(1, 1, 0, 0, 0, nullptr), -7304);
  EXPECT_EQ(group.Routine166(1, 0, nullptr, nullptr), -7000);
  EXPECT_EQ(group.SpareSpecifierQueryB(0, 0, 0, 0, 0, 0), -7102);
  EXPECT_EQ(group.GetProductID(), 1);
  // Outputs the host did not give are not written.
  EXPECT_EQ(group.GetNumControls(1, 1, nullptr), 0);
}

TEST(GroupInterface, StoredDefaultsAndBroadcastValues) {
  BareGroup group;
  EXPECT_EQ(group.GetSampleRate(), 44100);
  EXPECT_EQ(group.GetTimeCodeFormat(), 5);
  EXPECT_EQ(group.GetTimeCodeOffset(), 0);
  EXPECT_EQ(GetInterfaceVersion(), 99);
  group.SetSampleRate(48000);
  SFicTimeCodeInfo info{3, 1200};
  group.SetTimeCodeInfo(&info);
  group.Routine122(7, 8);
  EXPECT_EQ(group.GetSampleRate(), 48000);
  EXPECT_EQ(group.GetTimeCodeFormat(), 3);
  EXPECT_EQ(group.GetTimeCodeOffset(), 1200);
  EXPECT_EQ(group.GetRoutine122Value(), 8);
  auto callback = [](std::int16_t, ComponentRecord*, void**) -> std::int16_t { return 0; };
  group.SetComponentCallback(callback);
  EXPECT_EQ(GetComponentCallback(), static_cast<HostComponentCallback>(callback));
  // The callback is not held by this group alone, so it is cleared before the next test.
  group.SetComponentCallback(nullptr);
}

TEST(GroupInterface, YieldLeavesAndReentersOnlyWhatIsOpen) {
  NestingGroup group;
  // Outside any routine nothing is open: one probe, nothing left that was not entered.
  EXPECT_EQ(group.YieldHostCalls(), 0);
  EXPECT_EQ(group.depth, 0);
  EXPECT_EQ(group.enters, 1);
  EXPECT_EQ(group.leaves, 1);

  group.EnterHostCall();
  group.EnterHostCall();
  // Only the counters start again; the depth stays 2.
  group.enters = group.leaves = 0;
  EXPECT_EQ(group.YieldHostCalls(), 2);
  EXPECT_EQ(group.depth, 2);
  // The probe enters to 3 and leaves to 2, two more leaves reach 0, and two enters restore 2. That
  // makes three of each.
  EXPECT_EQ(group.leaves, 3);
  EXPECT_EQ(group.enters, 3);
}

TEST(GroupInterface, GroupPropertyNeedsAGroup) {
  CProcessGroupInterface::SGroupProperty result{};
  SetProcessGroup(nullptr);
  EXPECT_EQ(QueryGroupProperty(0, 1, &result), -7026);
  BareGroup group;
  SetProcessGroup(&group);
  EXPECT_EQ(QueryGroupProperty(0, 1, &result), -7000);
  // The group is a local object, so the shared pointer must be cleared before it goes out of
  // scope.
  SetProcessGroup(nullptr);
}
