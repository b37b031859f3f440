#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CProcess.h"
#include "CProcessGroup.h"
#include "GroupSingleton.h"
#include "RoutineTable.h"
#include "LibraryHostState.h"
#include "host_abi.h"
#include "support/ErrorCode.h"
#include "support/TestGroup.h"

namespace {

constexpr std::uint32_t kTypeA = FourCC("tyA_");
constexpr std::uint32_t kTypeB = FourCC("tyB_");

std::string Pascal(const std::uint8_t* text) { return std::string(reinterpret_cast<const char*>(text) + 1, text[0]); }

// Calls a routine the way the host does, with pointer-sized slots.
template <class... Slots>
std::intptr_t CallRoutine(std::uint32_t selector, Slots... slots) {
  PIRoutine routine = nullptr;
  EXPECT_EQ(GetRoutineDescriptor(selector, &routine), 0);
  using Proc = std::intptr_t (*)(decltype(static_cast<std::intptr_t>(slots))...);
  return reinterpret_cast<Proc>(routine)(static_cast<std::intptr_t>(slots)...);
}

template <class T>
std::intptr_t Slot(T* pointer) {
  return reinterpret_cast<std::intptr_t>(pointer);
}

TestProcess* ProcessOf(IdType* type, std::int32_t index) {
  return static_cast<TestProcess*>(type->FindProcessByIndex(index));
}

}  // namespace

TEST(ProcessGroup, RoutinesReachTheTypeByIdAndTheProcessByIndex) {
  TestGroup group;
  group.typeSpecs = {{kTypeA, 0}, {kTypeB, 0}};
  group.Initialize();
  std::int32_t index = 0;
  ASSERT_EQ(group.CreateProcess(kTypeB, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(group.GetLiveProcessCount(), 1);

  std::int16_t count = -1;
  EXPECT_EQ(group.GetNumControls(kTypeB, 1, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(group.GetNumControls(kTypeA, 1, &count), -7126);
  EXPECT_EQ(group.GetNumControls(kTypeB, 2, &count), -7126);
  EXPECT_EQ(CodeOf([&] { group.GetNumControls(FourCC("none"), 1, &count); }), -7125);
  EXPECT_EQ(CodeOf([&] { group.Routine10(FourCC("none"), 0, &count); }), -7125);
  EXPECT_EQ(CodeOf([&] { group.DeleteProcess(FourCC("none"), 1); }), -7125);
  EXPECT_EQ(group.Routine17(kTypeA, 0, &count), 0);
  EXPECT_EQ(count, 2);
  // The gestalt query answers an unknown type without raising.
  std::int32_t answer = -1;
  EXPECT_EQ(group.GetTypeGestalt(FourCC("none"), 21, &answer), -7125);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(group.GetTypeGestalt(kTypeA, 21, &answer), 0);
  EXPECT_EQ(answer, 0x10);
  // '????' names the product, not a type.
  std::uint8_t name[64] = {};
  EXPECT_EQ(group.GetTypeName(0x3F3F3F3F, 31, name), 0);
  EXPECT_EQ(Pascal(name), "Product");
  EXPECT_EQ(group.FindTypeByIndex(2), group.types[1]);
  EXPECT_EQ(CodeOf([&] { group.FindTypeByIndex(3); }), -7125);
  EXPECT_EQ(group.TypeIndexOf(kTypeB), 2);
}

TEST(ProcessGroup, MarkedTypesComeFirstAndOnlyVisibleTypesAreCounted) {
  // A type neither marked nor of kind 0 goes behind the marked one.
  TestGroup group;
  group.typeSpecs = {{kTypeA, 5}, {kTypeB, 3}};
  group.Initialize();
  IdType* five = group.types[0];
  IdType* three = group.types[1];
  std::int16_t count = -1;
  EXPECT_EQ(group.GetNumTypes(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(group.Routine91(3), 0);
  EXPECT_EQ(group.IndexOf(three), 1);
  EXPECT_EQ(group.IndexOf(five), 2);
  EXPECT_EQ(three->GetGroup(), &group);
  EXPECT_EQ(group.GetNumTypes(&count), 0);
  EXPECT_EQ(count, 1);
  // Kind-0 types are always shown and keep their place.
  TestGroup plain;
  plain.typeSpecs = {{kTypeA, 1}, {kTypeB, 0}};
  plain.Initialize();
  EXPECT_EQ(plain.IndexOf(plain.types[1]), 1);
  EXPECT_EQ(plain.IndexOf(plain.types[0]), 2);
  EXPECT_EQ(plain.GetNumTypes(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(plain.Routine91(1), 0);
  EXPECT_EQ(plain.GetNumTypes(&count), 0);
  EXPECT_EQ(count, 2);
}

TEST(ProcessGroup, BroadcastsReachEveryTypeAndAnswerTheFirstError) {
  TestGroup group;
  group.typeSpecs = {{kTypeA, 0}, {kTypeB, 0}};
  group.Initialize();
  std::int32_t index = 0;
  ASSERT_EQ(group.CreateProcess(kTypeA, &index), 0);
  ASSERT_EQ(group.CreateProcess(kTypeB, &index), 0);
  TestProcess* first = ProcessOf(group.types[0], 1);
  TestProcess* second = ProcessOf(group.types[1], 1);
  first->sampleRateAnswer = -3;
  second->sampleRateAnswer = -4;
  EXPECT_EQ(group.SetSampleRate(48000), -3);
  EXPECT_EQ(group.GetSampleRate(), 48000);
  EXPECT_EQ(first->sampleRates.back(), 48000);
  EXPECT_EQ(second->sampleRates.back(), 48000);
  EXPECT_EQ(group.types[1]->GetSampleRate(), 48000);

  SFicTimeCodeInfo info{7, 1234};
  EXPECT_EQ(group.SetTimeCodeInfo(&info), 0);
  EXPECT_EQ(group.GetTimeCodeFormat(), 7);
  EXPECT_EQ(group.GetTimeCodeOffset(), 1234);
  EXPECT_EQ(group.Routine122(1, 9), 0);
  EXPECT_EQ(group.GetRoutine122Value(), 9);
  EXPECT_EQ(group.types[0]->GetPairValue(), 9);
  EXPECT_EQ(group.Routine125(6), 0);
  EXPECT_EQ(group.types[1]->GetSettingValue(), 6);
}

TEST(ProcessGroup, CustomStringFallsBackToStereoModeForStereoProcesses) {
  struct Case {
    std::int32_t key;
    std::int32_t inputStem;
    std::int32_t result;
    std::string text;
  };
  const Case cases[] = {
      {2, 2, 0, "stereo mode"},
      {2, 1, -7000, ""},
      {5, 2, -7000, ""},
  };
  for (const Case& c : cases) {
    TestGroup group;
    group.typeSpecs = {{kTypeA, 0}};
    group.Initialize();
    std::int32_t index = 0;
    ASSERT_EQ(group.CreateProcess(kTypeA, &index), 0);
    ProcessOf(group.types[0], 1)->inputStemFormat = c.inputStem;
    std::uint8_t text[64] = {};
    EXPECT_EQ(group.GetCustomString(kTypeA, 1, c.key, text), c.result) << c.key << " " << c.inputStem;
    EXPECT_EQ(Pascal(text), c.text);
  }
}

TEST(ProcessGroup, ProcessFlagsAskTheTypeUnlessTheDspIdIsAsked) {
  TestGroup group;
  group.typeSpecs = {{kTypeA, 0}};
  group.Initialize();
  std::int32_t index = 0;
  ASSERT_EQ(group.CreateProcess(kTypeA, &index), 0);
  std::int32_t flags = -1;
  std::int32_t attributes = -1;
  EXPECT_EQ(group.GetProcessFlags2(&flags, &attributes, kTypeA, 1, 0), 0);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(attributes, 0);
  EXPECT_EQ(group.GetProcessFlags(&flags, &attributes, kTypeA, 2, 0), -7126);
  // The DSP-id query touches nothing for a process that is not a DSP process.
  flags = -1;
  attributes = 0x47892354;
  EXPECT_EQ(group.GetProcessFlags(&flags, &attributes, kTypeA, 2, 0), 0);
  EXPECT_EQ(flags, -1);
  EXPECT_EQ(attributes, 0x47892354);
  EXPECT_EQ(CodeOf([&] { group.GetProcessFlags(&flags, &attributes, FourCC("none"), 1, 0); }), -7125);
}

TEST(ProcessGroup, ProcessCountsFollowCreationAndDeletion) {
  TestGroup group;
  group.typeSpecs = {{kTypeA, 0}};
  group.Initialize();
  const std::int32_t instances = CProcessGroup::GetInstanceCount();
  std::int32_t index = 0;
  ASSERT_EQ(group.CreateProcess(kTypeA, &index), 0);
  ASSERT_EQ(group.CreateProcess(kTypeA, &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(CProcessGroup::GetInstanceCount(), instances + 2);
  group.types[0]->createStatus = -7053;
  EXPECT_EQ(group.CreateProcess(kTypeA, &index), -7053);
  EXPECT_EQ(group.GetLiveProcessCount(), 2);
  // A refused deletion counts nothing out.
  EXPECT_EQ(group.DeleteProcess(kTypeA, 5), -7126);
  EXPECT_EQ(group.GetLiveProcessCount(), 2);
  EXPECT_EQ(group.DeleteProcess(kTypeA, 1), 0);
  EXPECT_EQ(group.DeleteProcess(kTypeA, 2), 0);
  EXPECT_EQ(group.GetLiveProcessCount(), 0);
  // The failed creation counted an instance too; the count never goes below 0.
  EXPECT_EQ(CProcessGroup::GetInstanceCount(), instances + 1);
  for (int i = 0; i < instances + 2; ++i) group.DecrementInstanceCount();
  EXPECT_EQ(CProcessGroup::GetInstanceCount(), 0);
  // A Windows open does not count instances.
  SetWinPlugInOpenFlag(true);
  group.types[0]->createStatus = 0;
  EXPECT_EQ(group.CreateProcess(kTypeA, &index), 0);
  SetWinPlugInOpenFlag(false);
  EXPECT_EQ(CProcessGroup::GetInstanceCount(), 0);
}

TEST(ProcessGroup, TypesAreAddedOnlyToAnInitialisedGroup) {
  TestGroup group;
  IdType early(kTypeA, 0);
  EXPECT_THROW(group.AddProcessType(&early), CProcessGroup::AddProcessTypeEx);
  group.Initialize();
  EXPECT_THROW(group.AddProcessType(nullptr), CProcessGroup::AddProcessTypeEx);
  group.AddProcessType(new IdType(kTypeB, 0));
  EXPECT_NE(group.FindType(kTypeB), nullptr);
  EXPECT_EQ(group.FindType(kTypeA), nullptr);
}

TEST(ProcessGroup, KeyedTextTakesTheLastMatchingPair) {
  const CProcessGroup::KeyedText table[] = {
      {1, "first"}, {2, "two"}, {1, "second"}, {3, ""}, {4, "a text that is much longer than thirty-one"},
      {1, nullptr}};
  struct Case {
    std::int32_t key;
    std::int32_t result;
    std::string text;
  };
  const Case cases[] = {
      {1, 0, "second"}, {2, 0, "two"}, {3, -7000, ""}, {9, -7000, ""}, {4, 0, "a text that is much longer than"},
  };
  for (const Case& c : cases) {
    std::uint8_t text[64] = {};
    EXPECT_EQ(CProcessGroup::LookUpKeyedText(c.key, text, table), c.result) << c.key;
    EXPECT_EQ(Pascal(text), c.text) << c.key;
  }
}

TEST(ProcessGroup, HostRoutinesAnswerTheGroupsCodes) {
  TestGroup group;
  group.typeSpecs = {{kTypeA, 3}};
  group.Initialize();
  SetProcessGroup(&group);
  std::int16_t count = -1;
  std::int32_t index = 0;
  struct Case {
    const char* name;
    std::function<std::intptr_t()> call;
    std::intptr_t result;
  };
  const Case cases[] = {
      {"types before selection", [&] { return CallRoutine(22, Slot(&count)); }, 0},
      {"select kind 3", [&] { return CallRoutine(91, 3); }, 0},
      {"unknown type", [&] { return CallRoutine(40, FourCC("none"), 1, Slot(&count)); }, -7125},
      {"no such process", [&] { return CallRoutine(40, kTypeA, 1, Slot(&count)); }, -7126},
      {"create", [&] { return CallRoutine(19, kTypeA, Slot(&index)); }, 0},
      {"controls", [&] { return CallRoutine(40, kTypeA, 1, Slot(&count)); }, 0},
      {"create for an unknown type", [&] { return CallRoutine(19, FourCC("none"), Slot(&index)); }, -7125},
      {"delete", [&] { return CallRoutine(20, kTypeA, 1); }, 0},
      {"delete again", [&] { return CallRoutine(20, kTypeA, 1); }, -7126},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.result) << c.name;
    // Every routine leaves the host-call nesting as it found it.
    EXPECT_EQ(group.GetHostCallDepth(), 0) << c.name;
  }
  EXPECT_EQ(CallRoutine(22, Slot(&count)), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(group.GetLiveProcessCount(), 0);
  SetProcessGroup(nullptr);
}

// 73 and 74 answer a pointer-sized value; it reaches the host whole from the process.
TEST(ProcessGroup, AutomationRoutinesAnswerTheProcesssWholeValue) {
  TestGroup group;
  group.typeSpecs = {{kTypeA, 0}};
  group.Initialize();
  SetProcessGroup(&group);
  std::int32_t index = 0;
  ASSERT_EQ(group.CreateProcess(kTypeA, &index), 0);
  TestProcess* process = ProcessOf(group.types[0], index);
  const std::intptr_t elements = static_cast<std::intptr_t>(0x123456789ABCLL);
  const std::intptr_t data = static_cast<std::intptr_t>(0x7FEDCBA987654320LL);
  process->autoElements = elements;
  process->autoData = data;
  SFicTDMAutoElem** list = nullptr;
  void* pointer = nullptr;
  EXPECT_EQ(group.Routine73(kTypeA, index, 1, &list), elements);
  EXPECT_EQ(group.Routine74(kTypeA, index, 1, &pointer), data);
  EXPECT_EQ(CallRoutine(73, kTypeA, index, 1, Slot(&list)), elements);
  EXPECT_EQ(CallRoutine(74, kTypeA, index, 1, Slot(&pointer)), data);
  // Without the process, and without the type, the value is 0.
  EXPECT_EQ(CallRoutine(73, kTypeA, index + 1, 1, Slot(&list)), 0);
  EXPECT_EQ(CallRoutine(74, FourCC("none"), index, 1, Slot(&pointer)), 0);
  EXPECT_EQ(group.DeleteProcess(kTypeA, index), 0);
  SetProcessGroup(nullptr);
}
