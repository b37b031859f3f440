// Effect types: gestalts and their stored values, stem formats, names, chunk headers, and
// process creation with the adaptor's set-up record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PascalText.h"
#include "support/ErrorCode.h"
#include "support/TestDSP.h"
#include "support/TestEffect.h"

namespace {

// The start value shows whether the type wrote an answer: 77 in and 1 out means it did. With the
// default of 0, an answer of 0 cannot be told from one left alone.
std::int32_t Gestalt(CEffectType& type, std::int32_t selector, std::int32_t answer = 0) {
  EXPECT_EQ(type.GetTypeGestalt(selector, &answer), 0);
  return answer;
}

// Asks about selectors 0 to 63 in rising order, so expected lists must be sorted and a selector
// outside that range would go unnoticed.
std::vector<std::int32_t> Supported(const CEffectType& type) {
  std::vector<std::int32_t> selectors;
  for (std::int32_t s = 0; s < 64; ++s)
    if (type.SupportsGestalt(s)) selectors.push_back(s);
  return selectors;
}

}  // namespace

TEST(EffectType, AnswersItsGestalts) {
  CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
  // Only 7 is supported at the start, yet the queries below return status 0 for 5, 21 and 32 too.
  // Being supported and being answered are separate.
  EXPECT_EQ(Supported(type), (std::vector<std::int32_t>{7}));
  EXPECT_EQ(Gestalt(type, 7), 1);
  EXPECT_EQ(Gestalt(type, 5), 0);
  EXPECT_EQ(Gestalt(type, 21), 4096);
  EXPECT_EQ(Gestalt(type, 32, 77), 1);
  type.SetGeneralGestaltValue(6);
  EXPECT_EQ(Gestalt(type, 32, 77), 6);
  type.DefineStemFormats(1, 1, 0);
  type.AddGestalt(5);
  // The answer for 5 follows the added gestalt: 0 before, 3 while it is there, 0 again once it is
  // removed.
  EXPECT_EQ(Gestalt(type, 5), 3);
  type.RemoveGestalt(5);
  EXPECT_EQ(Gestalt(type, 5), 0);
  std::int32_t answer = 0;
  EXPECT_EQ(type.GetGestalt(21, &answer), 0);
  EXPECT_EQ(answer, 4096);
  std::uint32_t mask = 0;
  EXPECT_EQ(type.TypeOp134(0, &mask), 0);
  EXPECT_EQ(mask, 4096u);

  // 41 brings 30, and on an RTAS type 38 as well.
  type.AddGestalt(41);
  // 29 does not come from 41: DefineStemFormats added it above. The AudioSuite type below defines
  // no formats and so lacks it, along with 38.
  EXPECT_EQ(Supported(type), (std::vector<std::int32_t>{7, 29, 30, 38, 41}));
  CEffectTypeAS suite(FourCC("ster"), FourCC("Prod"), 2048);
  suite.AddGestalt(41);
  EXPECT_EQ(Supported(suite), (std::vector<std::int32_t>{7, 30, 41}));
  std::int32_t kind = 0;
  suite.GetTypeKind(&kind);
  EXPECT_EQ(kind, 1);
  type.GetTypeKind(&kind);
  EXPECT_EQ(kind, 3);
}

TEST(EffectType, KeepsFiveGestaltValues) {
  CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
  struct Case {
    std::int32_t value;
    std::int32_t selector;
    std::int32_t stored;
  };
  // The stored values fit keeping the low bit for 18, 21 and 29 (6 gives 0, 7 and 9 give 1) and
  // the low three bits for 26 (15 gives 7). Selector -1 keeps the whole number. 30 is not one of
  // the five: it reads 1 before and after the write of 4.
  const Case cases[] = {{6, 18, 0}, {7, 21, 1}, {15, 26, 7}, {9, 29, 1}, {-5, -1, -5}, {4, 30, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(type.GetGestaltValue(c.selector), 1) << c.selector;
    type.SetGestaltValue(c.value, c.selector);
    EXPECT_EQ(type.GetGestaltValue(c.selector), c.stored) << c.selector;
  }
  // The value stored under -1 is the one gestalt 32 answers, the same answer that
  // SetGeneralGestaltValue changes.
  EXPECT_EQ(Gestalt(type, 32), -5);
}

TEST(EffectType, DefinesItsStemFormatsAndChannels) {
  CEffectTypeRTAS type(FourCC("mtos"), FourCC("Prod"), 4096);
  type.DefineStemFormats(0, 1, 0);
  SFicPlugInStemFormats formats{};
  EXPECT_EQ(type.GetStemFormats(&formats), 0);
  EXPECT_EQ(formats.input, 0);
  EXPECT_EQ(formats.output, 1);
  EXPECT_EQ(formats.third, 0);
  std::int16_t inputs = 0, outputs = 0;
  // No process has been created and the index is -1, so the counts come from the type's own
  // formats: format 0 is one channel, format 1 is two.
  EXPECT_EQ(type.GetNumInputChannels(-1, &inputs), 0);
  EXPECT_EQ(type.GetNumOutputChannels(-1, &outputs), 0);
  EXPECT_EQ(inputs, 1);
  EXPECT_EQ(outputs, 2);
  EXPECT_TRUE(type.SupportsGestalt(29));
  // A format outside the table changes nothing.
  EXPECT_EQ(CodeOf([&] { type.DefineStemFormats(11, 1, 0); }), -7401);
  // The bad format is the input in the call above and the output here. Both must be checked before
  // anything is stored, or the earlier formats read back below would be half replaced.
  EXPECT_EQ(CodeOf([&] { type.DefineStemFormats(1, -2, 0); }), -7401);
  type.GetStemFormats(&formats);
  EXPECT_EQ(formats.input, 0);
  EXPECT_EQ(type.GetInputChannelCount(), 1);
  // A format number is not a channel count: 6 happens to mean six channels, but 10 means eight.
  type.DefineStemFormats(6, 10, 3);
  EXPECT_EQ(type.GetInputChannelCount(), 6);
  EXPECT_EQ(type.GetOutputChannelCount(), 8);
  // Explicit counts replace the formats. Input and output become -1, and the third, 3 until now,
  // goes back to 0.
  type.DefineChannels(3, 5);
  type.GetStemFormats(&formats);
  EXPECT_EQ(formats.input, -1);
  EXPECT_EQ(formats.output, -1);
  EXPECT_EQ(formats.third, 0);
  EXPECT_EQ(type.GetInputChannelCount(), 3);
  EXPECT_EQ(type.GetOutputChannelCount(), 5);
}

TEST(EffectType, NamesItselfAndCopiesAnother) {
  CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
  std::uint8_t text[256] = {};
  EXPECT_EQ(type.GetTypeIDText(text), 0);
  EXPECT_EQ(PascalText(text), "ster");
  type.SetDisplayName("Stereo");
  EXPECT_EQ(type.GetDisplayName(text), 0);
  EXPECT_EQ(PascalText(text), "Stereo");
  // One string carries several names, separated by line breaks, from longest to shortest.
  type.SetName("A Long Effect Name\nShort Name\nSN");
  struct Case {
    std::int32_t maximum;
    const char* name;
  };
  // The first name that fits the maximum is used: 18 characters fit in 31, "Short Name" with 10
  // fits in 12, and "SN" fits in 4. When none fits, the last is cut, so 1 gives "S". Zero and
  // negative maximums give an empty name.
  const Case cases[] = {{31, "A Long Effect Name"}, {12, "Short Name"}, {4, "SN"}, {1, "S"}, {0, ""}, {-5, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(type.GetTypeName(c.maximum, text), 0);
    EXPECT_EQ(PascalText(text), c.name) << c.maximum;
  }
  type.SetTypeGroupID(FourCC("fam1"));
  type.DefineStemFormats(1, 1, 0);
  // 0 differs from the starting value of 1, so finding it in the copy shows that it was carried
  // over.
  type.SetGestaltValue(0, 18);
  type.SetProcessFactory(&MakeTestEffectProcess);
  // The copy starts with other IDs, another size and another class, so the matches below can only
  // come from CopyFrom.
  CEffectTypeAS copy(FourCC("xxxx"), FourCC("yyyy"), 1);
  copy.CopyFrom(type);
  std::uint32_t id = 0, product = 0, group = 0;
  copy.GetTypeID(&id);
  copy.GetProductAndGroupIDs(&product, &group);
  EXPECT_EQ(id, FourCC("ster"));
  EXPECT_EQ(product, FourCC("Prod"));
  EXPECT_EQ(group, FourCC("fam1"));
  EXPECT_EQ(copy.GetGestaltValue(18), 0);
  EXPECT_EQ(copy.GetOutputChannelCount(), 2);
  EXPECT_EQ(Gestalt(copy, 21), 4096);
  EXPECT_EQ(Supported(copy), Supported(type));
  // The kind belongs to the class and is not copied: it stays 1, although the source is of kind 3.
  EXPECT_EQ(copy.GetKind(), 1);
  std::int32_t index = 0;
  EXPECT_EQ(copy.NewProcess(&index), 0);
  EXPECT_NE(dynamic_cast<TestEffectProcess*>(copy.FindProcessByIndex(index)), nullptr);
  copy.ReleaseProcesses();
}

TEST(EffectType, FillsTheChunkHeaderBeforeAskingTheProcess) {
  CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
  type.SetProcessFactory(&MakeTestEffectProcess);
  // The 0xEE fill makes untouched bytes visible. Below, the first four name bytes are cleared and
  // the fifth still holds the fill.
  std::vector<std::uint8_t> bytes(200, 0xEE);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
  // No process exists yet, so the call fails, but the three IDs are already written by then.
  EXPECT_EQ(type.GetChunk(1, FourCC("elck"), chunk), -7126);
  EXPECT_EQ(chunk->productID, FourCC("Prod"));
  EXPECT_EQ(chunk->typeID, FourCC("ster"));
  EXPECT_EQ(chunk->chunkID, FourCC("elck"));
  EXPECT_EQ((std::vector<std::uint8_t>(chunk->name, chunk->name + 5)), (std::vector<std::uint8_t>{0, 0, 0, 0, 0xEE}));
  std::int32_t index = 0;
  ASSERT_EQ(type.NewProcess(&index), 0);
  EXPECT_EQ(type.GetChunk(index, FourCC("elck"), chunk), 0);
  EXPECT_EQ(chunk->size, 104);
  type.ReleaseProcesses();
}

TEST(EffectType, ForwardsProcessRequests) {
  CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
  type.SetProcessFactory(&MakeTestEffectProcess);
  std::int32_t index = 0;
  ASSERT_EQ(type.NewProcess(&index), 0);
  EventRecord event{};
  EXPECT_EQ(type.ProcessEvent(index, &event), 0);
  // The process must receive the caller's own event, so the address is compared and not a copy of
  // the contents.
  EXPECT_EQ(static_cast<TestEffectProcess*>(type.FindProcessByIndex(index))->requests,
            (std::vector<EventRecord*>{&event}));
  EXPECT_EQ(type.ProcessEvent(index + 1, &event), -7126);
  type.ReleaseProcesses();
}

TEST(EffectType, AnswersAnEventForAProcessThatIsNotAnEffectAsUnknown) {
  CEffectTypeAS type(FourCC("ster"), FourCC("Prod"), 4096);
  type.SetProcessFactory([](CEffectType*) -> CProcess* { return new StepProcess; });
  std::int32_t index = 0;
  ASSERT_EQ(type.NewProcess(&index), 0);
  // Rules out a missing process, which would give the same -7126 and hide what is tested here.
  ASSERT_NE(type.FindProcessByIndex(index), nullptr);
  EventRecord event{};
  EXPECT_EQ(type.ProcessEvent(index, &event), -7126);
  type.ReleaseProcesses();
}

TEST(EffectType, GivesANewRtasProcessItsSetUpRecord) {
  CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
  type.SetProcessFactory(&MakeTestEffectProcess);
  // Wider than 32 bits, so where pointers have 64 bits a record that cut the value short would
  // fail the comparison.
  const std::intptr_t context = static_cast<std::intptr_t>(0x123456789ABCLL);
  type.SetGroupValueReference(&context);
  std::int32_t index = 0;
  ASSERT_EQ(type.CreateProcess(&index), 0);
  // Indexes start at 1. The second process is the one examined, so its index of 2 cannot be
  // mistaken for a fixed first value.
  ASSERT_EQ(type.CreateProcess(&index), 0);
  auto* process = static_cast<TestEffectProcess*>(type.FindProcessByIndex(2));
  ASSERT_EQ(process->records.size(), 1u);
  const SAdaptorSpecRecord& record = process->records[0];
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.productID, FourCC("Prod"));
  EXPECT_EQ(record.typeID, FourCC("ster"));
  // The type was given the address of the context, while the record holds the value found there.
  EXPECT_EQ(record.groupContext, static_cast<std::uintptr_t>(context));
  EXPECT_EQ(record.processIndex, 2u);
  type.ReleaseProcesses();

  // The AudioSuite type sets up no adaptor.
  CEffectTypeAS suite(FourCC("ster"), FourCC("Prod"), 4096);
  suite.SetProcessFactory(&MakeTestEffectProcess);
  ASSERT_EQ(suite.NewProcess(&index), 0);
  EXPECT_TRUE(static_cast<TestEffectProcess*>(suite.FindProcessByIndex(index))->records.empty());
  suite.ReleaseProcesses();
}

// A process that cannot take its adaptor does not stay behind half made.
TEST(EffectType, RemovesAProcessWithoutItsAdaptor) {
  struct Case {
    const char* name;
    EffectProcessFactory factory;
    std::int32_t result;
  };
  // Static because the member functions of a local class cannot use the enclosing function's
  // automatic variables. It is set to 0 again for each case.
  static std::int32_t s_deleted = 0;
  struct Refusing : TestEffectProcess {
    Refusing() { adaptorAnswer = -9006; }
    ~Refusing() override { ++s_deleted; }
  };
  struct Plain : StepProcess {
    ~Plain() override { ++s_deleted; }
  };
  const Case cases[] = {
      {"adaptor fails", [](CEffectType*) -> CProcess* { return new Refusing; }, -9006},
      {"not an effect process", [](CEffectType*) -> CProcess* { return new Plain; }, -77},
  };
  for (const Case& c : cases) {
    s_deleted = 0;
    CEffectTypeRTAS type(FourCC("ster"), FourCC("Prod"), 4096);
    type.SetProcessFactory(c.factory);
    std::int32_t index = 0;
    EXPECT_EQ(type.NewProcess(&index), c.result) << c.name;
    EXPECT_EQ(type.GetNumProcesses(), 0) << c.name;
    // The type is still alive here, so the one deletion happened inside NewProcess. A count of 0
    // would be a leak and 2 a double delete.
    EXPECT_EQ(s_deleted, 1) << c.name;
  }
}
