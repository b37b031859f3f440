/*
 * Checks how a process type deals with the processes it holds, through the support classes
 * TestType and TestProcess. Calls that name a process go through a lookup by index, and setters
 * without an index are passed on to the processes and remembered by the type. Other tests cover
 * answers the type gives itself, the master bypass query that depends on both process and type,
 * and the cache of page tables. Each test builds its own type, but the Windows open flag is shared
 * state, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LibraryHostState.h"
#include "host_abi.h"
#include "support/ErrorCode.h"
#include "support/TestProcess.h"

TEST(ProcessType, ForwardersFindTheProcessByIndex) {
  TestType type;
  TestProcess* first = type.Add(1);
  TestProcess* third = type.Add(3);
  EXPECT_EQ(type.FindProcessByIndex(3), third);
  EXPECT_EQ(type.FindProcessByIndex(1), first);
  // Starts at -1 so that the 0 expected below shows the call wrote its result.
  std::int16_t count = -1;
  EXPECT_EQ(type.GetNumControls(3, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(type.SetProcessValue24(1, 5), -7153);
  std::uint32_t chunkID = 0;
  EXPECT_EQ(type.GetChunkID(3, 1, &chunkID), -7157);

  // No process with the index: -7126 and nothing called, except five forwarders answering 0.
  struct Case {
    const char* name;
    std::function<std::int32_t(std::int32_t)> call;
    std::int32_t expected;
  };
  std::int32_t value = 0;
  std::int16_t shortValue = 0;
  const Case cases[] = {
      {"Idle", [&](std::int32_t i) { return type.Idle(i, nullptr); }, -7126},
      {"SetControlValue", [&](std::int32_t i) { return type.SetControlValue(i, 1, 0); }, -7126},
      {"GetMeterValues", [&](std::int32_t i) { return type.GetMeterValues(i, 1, &value); }, -7126},
      {"GetProcessInfoFirst", [&](std::int32_t i) { return type.GetProcessInfoFirst(i, &value); }, -7126},
      {"DeleteProcess", [&](std::int32_t i) { return type.DeleteProcess(i); }, -7126},
      {"GetTDMAutoElements", [&](std::int32_t i) { return type.GetTDMAutoElements(i, 1, nullptr); }, 0},
      {"GetTDMAutoData", [&](std::int32_t i) { return type.GetTDMAutoData(i, 1, nullptr); }, 0},
      {"GetPageTableNumPages", [&](std::int32_t i) { return type.GetPageTableNumPages(i, 0, 1); }, 0},
      {"GetPageTableControl", [&](std::int32_t i) { return type.GetPageTableControl(i, 0, 1, 0, 0); }, 0},
      {"HasPageTable", [&](std::int32_t i) { return type.HasPageTable(i, 0, -1); }, 0},
      {"GetTypeValue79", [&](std::int32_t) { return type.GetTypeValue79(&shortValue); }, 0},
  };
  // Index 2 lies in the gap between the processes 1 and 3, so a lookup by position instead of by
  // index would be caught here.
  for (const Case& c : cases) {
    for (std::int32_t index : {0, -1, 2, 99}) EXPECT_EQ(c.call(index), c.expected) << c.name << " " << index;
  }
  EXPECT_EQ(type.GetNumProcesses(), 2);
  EXPECT_EQ(type.DeleteProcess(1), 0);
  EXPECT_EQ(type.GetNumProcesses(), 1);
  // The other process keeps its index 3; only the lookup of 1 now comes back null.
  EXPECT_EQ(type.FindProcessByIndex(1), nullptr);
  type.ReleaseProcesses();
  EXPECT_EQ(type.GetNumProcesses(), 0);
}

TEST(ProcessType, BroadcastsReachEveryProcessAndAnswerTheFirstFailure) {
  TestType type;
  TestProcess* processes[] = {type.Add(1), type.Add(2), type.Add(3)};
  // Two different failures, so the answer tells which one wins: -5 from the second process, not
  // the later -6 from the third.
  processes[1]->sampleRateAnswer = -5;
  processes[2]->sampleRateAnswer = -6;
  EXPECT_EQ(type.SetSampleRate(48000), -5);
  // The third process has the rate too, so the failure of the second did not end the broadcast.
  for (TestProcess* process : processes) EXPECT_EQ(process->sampleRates, std::vector<std::int32_t>{48000});
  // The type keeps the new rate although two processes answered with a failure.
  EXPECT_EQ(type.GetSampleRate(), 48000);
  SFicTimeCodeInfo info{7, 99};
  EXPECT_EQ(type.SetTimeCodeInfo(&info), 0);
  EXPECT_EQ(processes[2]->GetTimeCodeOffset(), 99);
  // Of the pair (1, 2), the second value is the one read back.
  EXPECT_EQ(type.BroadcastPair122(1, 2), 0);
  EXPECT_EQ(type.GetPairValue(), 2);
  EXPECT_EQ(type.BroadcastValue125(9), 0);
  EXPECT_EQ(type.GetSettingValue(), 9);
  EXPECT_EQ(type.SetTypeIndex(4), 0);
  for (TestProcess* process : processes) EXPECT_EQ(process->GetTypeIndex(), 4);
  type.ReleaseProcesses();
}

TEST(ProcessType, OwnAnswers) {
  TestType type;
  std::uint8_t text[256];
  EXPECT_EQ(type.GetTypeIDText(text), 0);
  // A length byte of 4 followed by four characters, hence the five bytes compared.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 5), std::string("\x04swCl"));
  EXPECT_EQ(type.GetTypeName(31, text), 0);
  // The first byte holds the length and the text starts after it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Unnamed");

  // Filled with 1, 2 and 3 first, so that -100 in each field must come from the call.
  SFicPlugInStemFormats formats{1, 2, 3};
  EXPECT_EQ(type.GetStemFormats(&formats), 0);
  EXPECT_EQ(formats.input, -100);
  EXPECT_EQ(formats.output, -100);
  EXPECT_EQ(formats.third, -100);
  type.gestalt29 = 1;
  EXPECT_EQ(type.GetStemFormats(&formats), -7110);

  std::int32_t value = 7;
  // Either pointer being null is enough for -9013; with both given, the text becomes empty and the
  // value goes from 7 to 0.
  EXPECT_EQ(type.TypeOp166(0, nullptr, &value), -9013);
  EXPECT_EQ(type.TypeOp166(0, text, nullptr), -9013);
  EXPECT_EQ(type.TypeOp167(0, nullptr), -9013);
  EXPECT_EQ(type.TypeOp166(0, text, &value), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(type.TypeOp133(1, 0, 0, &value), 0);
  EXPECT_EQ(value, 1);
  std::uint32_t mask = 0;
  EXPECT_EQ(type.TypeOp134(0, &mask), 0);
  EXPECT_EQ(mask, 0x10u);
  EXPECT_EQ(type.GetTypeValue25(&value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(type.GetNumInputChannelsOrThrow(), 1);
  EXPECT_EQ(type.GetNumOutputChannelsOrThrow(), 2);
  std::int32_t kind = -1;
  type.GetTypeKind(&kind);
  EXPECT_EQ(kind, 0);
  std::int16_t index = 0;
  type.GetTypeIndex(&index);
  // A type that was never given an index answers -1.
  EXPECT_EQ(index, -1);
}

TEST(ProcessType, MasterBypassThroughTheTypeMask) {
  struct BypassProcess : TestProcess {
    std::int32_t GetMasterBypassControl(std::int32_t* control) override {
      *control = 1;
      return 0;
    }
  };
  TestType type;
  BypassProcess process;
  // The process is tied to the type without being added to it. It is declared after the type and
  // so destroyed before it.
  process.SetProcessType(&type);
  std::uint32_t control = 9;
  EXPECT_EQ(process.Routine135(0x10, &control), 0);
  EXPECT_EQ(control, 1u);
  // Mask 0x01 lacks the bit 0x10, so the answer is control 0 although the process names control 1.
  // The call itself still succeeds.
  EXPECT_EQ(process.Routine135(0x01, &control), 0);
  EXPECT_EQ(control, 0u);
  // Without a type even mask 0x10 yields control 0, written over the 9.
  BypassProcess alone;
  control = 9;
  EXPECT_EQ(alone.Routine135(0x10, &control), 0);
  EXPECT_EQ(control, 0u);
}

TEST(ProcessType, PageTableCache) {
  const std::uint32_t preloaded[] = {FourCC("PgTL"), FourCC("MkTL"), FourCC("PcTL"), FourCC("FrTL"), FourCC("HgTL"),
                                     FourCC("DgEQ"), FourCC("DgCP"), FourCC("DgGT"), FourCC("BkCS"), FourCC("BkSF")};
  TestType type;
  std::int32_t newIndex = 5;
  EXPECT_EQ(type.NewProcess(&newIndex), 0);
  // The comparison covers the order as well as the ten kinds.
  EXPECT_EQ(type.created, std::vector<std::uint32_t>(std::begin(preloaded), std::end(preloaded)));
  // A hit creates nothing, but it makes 'PgTL' the most recently used, which leaves 'MkTL' as the
  // oldest.
  std::int16_t* first = type.GetPageTable(FourCC("PgTL"));
  EXPECT_EQ(type.created.size(), 10u);
  // The eleventh kind takes the place of the least recently used: 'MkTL'.
  type.GetPageTable(FourCC("XtrA"));
  EXPECT_EQ(type.GetPageTable(FourCC("PgTL")), first);
  EXPECT_EQ(type.created.size(), 11u);
  // 'MkTL' was dropped, so asking again creates a twelfth table. That pushes out 'PcTL', by then
  // the oldest, and 'XtrA' is still held below.
  type.GetPageTable(FourCC("MkTL"));
  EXPECT_EQ(type.created.size(), 12u);
  type.GetPageTable(FourCC("XtrA"));
  EXPECT_EQ(type.created.size(), 12u);

  // Opened through the Windows entry, a new process preloads nothing.
  TestType windowsOpened;
  SetWinPlugInOpenFlag(true);
  EXPECT_EQ(windowsOpened.NewProcess(&newIndex), 0);
  // The flag outlives this type, so it is cleared before another test creates a process.
  SetWinPlugInOpenFlag(false);
  EXPECT_TRUE(windowsOpened.created.empty());
}
