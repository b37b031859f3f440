// The effect group: names and the base name, type ids by index, gestalts, chunk headers and
// the search for sibling types.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/PascalText.h"
#include "CProcessGroupInterface.h"
#include "support/ErrorCode.h"
#include "support/TestDSP.h"
#include "support/TestEffect.h"

namespace {

// Checks a CEffectGroup as a host uses it: the names it gives, type ids by index, gestalt answers,
// the search that swaps a type id for a sibling's, and the chunk headers it stamps and checks.
// MakeEffectGroup builds six types whose formats, kinds and families partly overlap, and sets the
// names and createTypes before it calls Initialize. Calls about a process go through the group by
// type id to the type, then by index to the process. Refusals show as negative codes, some
// returned and some collected through CodeOf.
constexpr std::uint32_t kManufacturer = FourCC("Mnfc");
constexpr std::uint32_t kStereo = FourCC("ster");
constexpr std::uint32_t kMono = FourCC("mono");
constexpr std::uint32_t kMonoToStereo = FourCC("mtos");
constexpr std::uint32_t kSuiteStereo = FourCC("asst");
constexpr std::uint32_t kOtherFamily = FourCC("othr");

// Stereo, mono and mono-to-stereo RTAS types, a stereo AudioSuite type of the same family, a
// stereo type of another family, and a type that is no effect type.
std::unique_ptr<TestEffectGroup> MakeEffectGroup() {
  auto group = std::make_unique<TestEffectGroup>();
  // Newlines separate variants of the name, longest first, from which the group picks by length.
  group->SetManufacturerName("Manufacturer Name Long\nManufacturer\nMnfc", kManufacturer);
  group->SetProductName("Product", 1);
  // Has to be in place before Initialize, so that the types exist when the group is returned.
  group->createTypes = [](TestEffectGroup& g) {
    g.AddType<CEffectTypeRTAS>(kStereo, 1, 1);
    g.AddType<CEffectTypeRTAS>(kMono, 0, 0);
    g.AddType<CEffectTypeRTAS>(kMonoToStereo, 0, 1);
    g.AddType<CEffectTypeAS>(kSuiteStereo, 1, 1);
    // Has the same formats 0, 1 as kMonoToStereo, so the family 'fam2' is what keeps it from being
    // a sibling of the types above.
    g.AddType<CEffectTypeRTAS>(kOtherFamily, 0, 1, FourCC("fam2"));
    g.AddProcessType(new FactoryType(FourCC("plan")));
  };
  group->Initialize();
  return group;
}

// The engine bytes and processValue get recognisable values, so that comparing the whole record
// reveals a stray write.
SFicPlugInSpec SpecOf(std::uint32_t type, std::uint32_t manufacturer = kManufacturer) {
  SFicPlugInSpec spec{};
  std::memset(spec.engine, 0x5A, sizeof spec.engine);
  spec.manufacturerID = manufacturer;
  spec.productID = FourCC("Prod");
  spec.typeID = type;
  spec.processValue = 77;
  return spec;
}

}  // namespace

TEST(EffectGroup, BuildsItsBaseNameOnce) {
  TestEffectGroup group;
  group.SetManufacturerName("A", kManufacturer);
  group.SetProductName("B", 1);
  char name[256];
  group.GetBaseName(name, 255);
  EXPECT_STREQ(name, "Plug-Ins/A/B/1");
  // Comes after the first GetBaseName, which has fixed the name, so neither "Other" nor the 2
  // shows up.
  group.SetProductName("Other", 2);
  group.GetBaseName(name, 255);
  EXPECT_STREQ(name, "Plug-Ins/A/B/1");
  // The maximum does not count the terminator: "Plug-Ins/" is 9 characters and "A" makes 10.
  group.GetBaseName(name, 10);
  EXPECT_STREQ(name, "Plug-Ins/A");

  TestEffectGroup longNames;
  longNames.SetManufacturerName(std::string(200, 'm').c_str(), kManufacturer);
  longNames.SetProductName(std::string(200, 'p').c_str(), 12);
  // A larger maximum does not lengthen the name: it ends at 255 characters, which with the
  // terminator fills the 256-byte buffer.
  longNames.GetBaseName(name, 1000);
  EXPECT_EQ(std::strlen(name), 255u);
  // The manufacturer is cut at 127 characters, so the second slash is character 9 + 127 + 1 = 137.
  EXPECT_EQ(std::string(name, 9 + 127 + 1), "Plug-Ins/" + std::string(127, 'm') + "/");
}

TEST(EffectGroup, AnswersNameVariantsForTheLength) {
  TestEffectGroup group;
  group.SetManufacturerName("Twenty Characters Xx\nTen Chars!\nFour", kManufacturer);
  group.SetProductName("Product\nProd", 3);
  std::uint8_t text[256];
  struct Case {
    std::int32_t maximum;
    const char* manufacturer;
    const char* product;
  };
  // The first variant that fits is taken: at 12, the 20 characters of the first are too many, but
  // the 10 of "Ten Chars!" fit. At 3 not even the last fits, so "Four" is cut to "Fou". A negative
  // maximum gives an empty string.
  const Case cases[] = {{31, "Twenty Characters Xx", "Product"},
                        {12, "Ten Chars!", "Product"},
                        {4, "Four", "Prod"},
                        {3, "Fou", "Pro"},
                        {-1, "", ""}};
  for (const Case& c : cases) {
    // The two name calls take the buffer and the maximum in opposite order.
    EXPECT_EQ(group.GetManufacturerName(c.maximum, text), 0);
    EXPECT_EQ(PascalText(text), c.manufacturer) << c.maximum;
    EXPECT_EQ(group.GetProductName(text, c.maximum), 0);
    EXPECT_EQ(PascalText(text), c.product) << c.maximum;
  }
  EXPECT_EQ(group.GetProductID(), 3);
  EXPECT_EQ(group.Routine75(), 3);
}

TEST(EffectGroup, AnswersTypeIdsByIndex) {
  auto group = MakeEffectGroup();
  // Until the host selects a kind, the plain type (kind 0) comes first.
  std::uint32_t manufacturer = 0, product = 0, type = 0;
  // Indexes start at 1. 'plan' holds the first place and pushes the types added before it back by
  // one, so the third one added answers at 4.
  EXPECT_EQ(group->GetTypeIDs(4, &manufacturer, &product, &type), 0);
  EXPECT_EQ(manufacturer, kManufacturer);
  EXPECT_EQ(product, FourCC("Prod"));
  EXPECT_EQ(type, kMonoToStereo);
  EXPECT_EQ(group->GetTypeIDs(1, &manufacturer, &product, &type), -77);
  // Selecting the RTAS kind moves the AudioSuite type behind it.
  EXPECT_EQ(group->GetTypeIDs(5, &manufacturer, &product, &type), 0);
  EXPECT_EQ(type, kSuiteStereo);
  // kSuiteStereo and kOtherFamily trade places 5 and 6, so an index is good only until another
  // kind is selected.
  group->Routine91(3);
  EXPECT_EQ(group->GetTypeIDs(5, &manufacturer, &product, &type), 0);
  EXPECT_EQ(type, kOtherFamily);
  EXPECT_EQ(group->GetTypeIDs(6, &manufacturer, &product, &type), 0);
  EXPECT_EQ(type, kSuiteStereo);
  // Six types make 1 to 6 the valid range. Outside it the code arrives through CodeOf, unlike the
  // returned -77 above.
  EXPECT_EQ(CodeOf([&] { group->GetTypeIDs(7, &manufacturer, &product, &type); }), -7125);
  EXPECT_EQ(CodeOf([&] { group->GetTypeIDs(0, &manufacturer, &product, &type); }), -7125);
}

TEST(EffectGroup, AnswersGestaltsOfTheGroupBeforeTheType) {
  auto group = MakeEffectGroup();
  group->AddSupportedGestalt(44);
  struct Case {
    std::uint32_t type;
    std::int32_t selector;
    std::int32_t in;
    std::int32_t result;
    std::int32_t answer;
  };
  // The answer variable also carries the input: selector 28 gives 2 for 'midi' and 0 for 5. An
  // unknown type fails only where the group has no answer of its own, as with 7, and the 9 put in
  // then becomes 0.
  const Case cases[] = {
      {kStereo, 28, static_cast<std::int32_t>(FourCC("midi")), 0, 2},
      {kStereo, 28, 5, 0, 0},
      {FourCC("none"), 28, static_cast<std::int32_t>(FourCC("midi")), 0, 2},
      {FourCC("none"), 44, 0, 0, 1},
      {kStereo, 7, 9, 0, 1},
      {kStereo, 8, 9, 0, 0},
      {kStereo, 21, 9, 0, 4096},
      {FourCC("none"), 7, 9, -7125, 0},
  };
  for (const Case& c : cases) {
    std::int32_t answer = c.in;
    EXPECT_EQ(group->GetTypeGestalt(c.type, c.selector, &answer), c.result) << c.selector;
    EXPECT_EQ(answer, c.answer) << c.selector;
  }
}

TEST(EffectGroup, FindsTheSiblingOfAnotherLayout) {
  auto group = MakeEffectGroup();
  struct Case {
    const char* name;
    std::uint32_t from;
    std::int32_t first;
    std::int32_t second;
    std::int32_t result;
    std::uint32_t found;  // 0: the record is left as it was
  };
  // The two numbers are input and output channels, except that a first of -3 asks for the same
  // layout in the kind given by the second: 1 for AudioSuite, 3 for RTAS. Six channels return 0
  // without finding a type, so a result of 0 does not prove that typeID changed.
  const Case cases[] = {
      {"mono to stereo", kStereo, 1, 2, 0, kMonoToStereo},
      {"mono", kMonoToStereo, 1, 1, 0, kMono},
      {"stereo", kMono, 2, 2, 0, kStereo},
      {"six channels", kStereo, 6, 6, 0, 0},
      {"stereo to mono", kStereo, 2, 1, -7055, 0},
      {"AudioSuite counterpart", kStereo, -3, 1, 0, kSuiteStereo},
      {"RTAS counterpart", kSuiteStereo, -3, 3, 0, kStereo},
      {"no AudioSuite mono", kMono, -3, 1, -7055, 0},
      {"not an effect type", FourCC("plan"), 1, 2, -7055, 0},
      {"unknown type", FourCC("none"), 1, 2, -7055, 0},
  };
  for (const Case& c : cases) {
    SFicPlugInSpec spec = SpecOf(c.from);
    const SFicPlugInSpec before = spec;
    EXPECT_EQ(group->GetPlugInSpec(&spec, c.first, c.second), c.result) << c.name;
    // Only typeID may differ from the record passed in; the other bytes must match, on failure
    // too.
    SFicPlugInSpec expected = before;
    if (c.found != 0) expected.typeID = c.found;
    EXPECT_EQ(std::memcmp(&spec, &expected, sizeof spec), 0) << c.name;
  }
  // A record of another manufacturer finds nothing and stays as it was.
  SFicPlugInSpec foreign = SpecOf(kStereo, FourCC("Othr"));
  EXPECT_EQ(group->GetPlugInSpec(&foreign, 1, 2), -7055);
  EXPECT_EQ(foreign.typeID, kStereo);
}

TEST(EffectGroup, MatchesChannelCountsWhereAFormatIsOpen) {
  auto group = std::make_unique<TestEffectGroup>();
  group->SetManufacturerName("M", kManufacturer);
  group->createTypes = [](TestEffectGroup& g) {
    g.AddType<CEffectTypeRTAS>(kStereo, 1, 1);
    CEffectTypeRTAS* open = g.AddType<CEffectTypeRTAS>(FourCC("open"), 1, 1);
    // Both types have formats 1, 1, so the channel counts 3 and 4 are what tells this one apart.
    open->DefineChannels(3, 4);
  };
  group->Initialize();
  SFicPlugInSpec spec = SpecOf(kStereo);
  // Kind 3, then 3 input and 4 output channels. The -1 for each format leaves it open, so the
  // counts decide.
  EXPECT_EQ(group->GetStemPlugInSpec(&spec, 3, 3, 4, -1, -1), 0);
  EXPECT_EQ(spec.typeID, FourCC("open"));
  spec = SpecOf(kStereo);
  EXPECT_EQ(group->GetStemPlugInSpec(&spec, 3, 3, 5, -1, -1), -7055);
  EXPECT_EQ(spec.typeID, kStereo);
  // The channels and formats would suit kStereo, but kind 1 is asked for and both types are RTAS.
  EXPECT_EQ(group->GetStemPlugInSpec(&spec, 1, 2, 2, 1, 1), -7055);
}

TEST(EffectGroup, StampsAndChecksChunkHeaders) {
  auto group = MakeEffectGroup();
  group->SetProductName("Product", 7);
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kStereo, &index), 0);
  std::int32_t size = 0;
  ASSERT_EQ(group->GetChunkSize(kStereo, index, FourCC("elck"), &size), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0xEE);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
  // The buffer holds 0xEE beforehand, so the header fields checked below were written by this
  // call.
  EXPECT_EQ(group->GetChunk(kStereo, index, FourCC("elck"), chunk), 0);
  EXPECT_EQ(chunk->size, size);
  EXPECT_EQ(chunk->productNumber, 7);
  EXPECT_EQ(chunk->manufacturerID, kManufacturer);
  EXPECT_EQ(chunk->productID, FourCC("Prod"));
  EXPECT_EQ(chunk->typeID, kStereo);
  EXPECT_EQ(chunk->chunkID, FourCC("elck"));
  std::uint8_t equal = 0;
  EXPECT_EQ(group->CompareChunk(kStereo, index, chunk, &equal), 0);
  EXPECT_EQ(equal, 1);
  EXPECT_EQ(group->SetChunk(kStereo, index, FourCC("elck"), chunk), 0);
  chunk->manufacturerID = FourCC("Othr");
  // A refused comparison leaves the answer alone, so the 5 must still be there.
  equal = 5;
  EXPECT_EQ(group->CompareChunk(kStereo, index, chunk, &equal), -7157);
  EXPECT_EQ(equal, 5);
  // Nor does a chunk of another manufacturer restore anything.
  auto* process = static_cast<TestEffectProcess*>(group->FindType(kStereo)->FindProcessByIndex(index));
  const std::int32_t mode = process->Value(TestEffectProcess::kMode);
  // Mode is the last entry and is stored high byte first, so the final byte is its lowest: a 3
  // there becomes 7. The same altered bytes are refused under the other manufacturer and restored
  // under the right one, so the header check makes the difference.
  const std::size_t modeAt = bytes.size() - 1;
  bytes[modeAt] = static_cast<std::uint8_t>(bytes[modeAt] + 4);
  EXPECT_EQ(group->SetChunk(kStereo, index, FourCC("elck"), chunk), -7157);
  EXPECT_EQ(process->Value(TestEffectProcess::kMode), mode);
  chunk->manufacturerID = kManufacturer;
  EXPECT_EQ(group->SetChunk(kStereo, index, FourCC("elck"), chunk), 0);
  EXPECT_NE(process->Value(TestEffectProcess::kMode), mode);
  // Only one process was created, so the next index names none.
  EXPECT_EQ(group->GetChunk(kStereo, index + 1, FourCC("elck"), chunk), -7126);
}

TEST(EffectGroup, GivesItsProcessesTheBaseNameAndItsRtasTypesTheGroupContext) {
  auto group = MakeEffectGroup();
  // Set before CreateProcess, because the process has received the context by the time that call
  // returns. The value needs more than 32 bits, so a shortened one would be noticed.
  group->SetGroupContext(static_cast<std::intptr_t>(0x7654321012LL));
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kMono, &index), 0);
  auto* process = static_cast<TestEffectProcess*>(group->FindType(kMono)->FindProcessByIndex(index));
  std::uint8_t name[256] = {};
  EXPECT_EQ(process->GetBaseName(name), 0);
  // The base name uses the first of the three manufacturer variants.
  EXPECT_EQ(PascalText(name), "Plug-Ins/Manufacturer Name Long/Product/1");
  ASSERT_EQ(process->records.size(), 1u);
  EXPECT_EQ(process->records[0].groupContext, 0x7654321012u);
  // An AudioSuite type is given nothing.
  ASSERT_EQ(group->CreateProcess(kSuiteStereo, &index), 0);
  EXPECT_TRUE(
      static_cast<TestEffectProcess*>(group->FindType(kSuiteStereo)->FindProcessByIndex(index))->records.empty());
}

TEST(EffectGroup, MidiGroupNumbersNodesAndRunsWithoutBracketing) {
  struct MidiGroup : CEffectGroupMIDI {
    void CreateEffectTypes() override {}
  };
  {
    // The inner scope destroys this group before the plain one is made, so each interface version
    // is read with one group alive.
    MidiGroup group;
    EXPECT_EQ(GetInterfaceVersion(), 0);
    // The number is both request and answer. 0 asks for the lowest free one; another value asks
    // for itself or, if taken, the next free: the second 5 becomes 6.
    std::int32_t number = 0;
    group.AllocateNodeNumber(&number);
    EXPECT_EQ(number, 1);
    number = 0;
    group.AllocateNodeNumber(&number);
    EXPECT_EQ(number, 2);
    number = 5;
    group.AllocateNodeNumber(&number);
    EXPECT_EQ(number, 5);
    number = 5;
    group.AllocateNodeNumber(&number);
    EXPECT_EQ(number, 6);
    // 2, 5 and 6 stay taken, so the next request with 0 gets the released 1 and not 3 or 7.
    group.ReleaseNodeNumber(1);
    number = 0;
    group.AllocateNodeNumber(&number);
    EXPECT_EQ(number, 1);
  }
  TestEffectGroup plain;
  EXPECT_EQ(GetInterfaceVersion(), 99);
}
