// Descriptor words, smart-structure layouts and plug-in data without a host service.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CDescriptorBuilder.h"
#include "CPlugInData.h"
#include "CSmartStructure.h"
#include "HostStructureService.h"
#include "support/ModelErrorCode.h"

namespace {

// Copies the words out, so a result stays usable after the builder replaces its descriptor. The
// count comes from the byte size: 16 bytes are two words where a pointer has 8 bytes.
std::vector<std::uintptr_t> WordsOf(const SPlugInDescriptor* descriptor) {
  std::size_t count = static_cast<std::size_t>(descriptor->byteSize) / sizeof(std::uintptr_t);
  return std::vector<std::uintptr_t>(descriptor->words, descriptor->words + count);
}

// A structure that records the 32-bit sets its typed fields make.
class RecordingStructure : public CSmartStructure {
 public:
  // Stores nothing in the structure itself; the list keeps the offset and value of each set in
  // call order.
  void SetLong(std::int32_t offset, std::int32_t value) override { sets.push_back({offset, value}); }
  std::vector<std::pair<std::int32_t, std::int32_t>> sets;
};

}  // namespace

// K is the alignment divided by 4, and at least 1. The padding is K minus the remainder of the
// word count by K: 9 words at alignment 16 get 3, while 8 words, already a multiple of 4, get a
// full 4 more.
TEST(DescriptorBuilder, PadToAddsBetweenOneAndKZeroWords) {
  struct Case {
    int words;
    std::int32_t alignment;
    int added;
  };
  for (const Case& test : {Case{8, 16, 4}, Case{9, 16, 3}, Case{11, 16, 1}, Case{0, 16, 4}, Case{5, 8, 1},
                           Case{6, 8, 2}, Case{3, 4, 1}, Case{3, 2, 1}}) {
    CDescriptorBuilder builder;
    for (int i = 0; i < test.words; ++i) builder.AddWord(7);
    builder.PadTo(test.alignment);
    EXPECT_EQ(builder.GetWordCount(), test.words + test.added) << test.words << " words, alignment " << test.alignment;
    std::vector<std::uintptr_t> words = WordsOf(builder.Build());
    for (int i = test.words; i < builder.GetWordCount(); ++i) EXPECT_EQ(words[static_cast<std::size_t>(i)], 0u);
  }
}

TEST(DescriptorBuilder, BuildCopiesTheWordsAndReplacesTheLastDescriptor) {
  CDescriptorBuilder builder;
  int object = 0;
  builder.AddWord(1);
  builder.AddPointer(&object);
  SPlugInDescriptor* first = builder.Build();
  // The first descriptor has to be checked here, before the second Build replaces it.
  EXPECT_EQ(first->byteSize, static_cast<std::int32_t>(2 * sizeof(std::uintptr_t)));
  EXPECT_EQ(WordsOf(first), (std::vector<std::uintptr_t>{1, reinterpret_cast<std::uintptr_t>(&object)}));
  // Build leaves the collected words in the builder, so the next descriptor holds the old two and
  // this one. The expected value is 0xFFFFFFFF without sign extension, even where words have 64
  // bits.
  builder.AddWord(0xFFFFFFFFu);
  SPlugInDescriptor* second = builder.Build();
  EXPECT_EQ(WordsOf(second), (std::vector<std::uintptr_t>{1, reinterpret_cast<std::uintptr_t>(&object), 0xFFFFFFFFu}));
  CSet<int*> set;
  int x, y;
  // Adding y before x shows that the set is written as its count followed by its elements in the
  // order they were added.
  set.Add(&y);
  set.Add(&x);
  CDescriptorBuilder sets;
  sets.AddSet(set);
  EXPECT_EQ(WordsOf(sets.Build()), (std::vector<std::uintptr_t>{2, reinterpret_cast<std::uintptr_t>(&y),
                                                                reinterpret_cast<std::uintptr_t>(&x)}));
}

TEST(SmartStructure, FieldsTakeTheNextOffsetAndChain) {
  CSmartStructure longs;
  std::int32_t offsets[7];
  for (std::int32_t& offset : offsets) longs.AddLongField(&offset);
  EXPECT_EQ(longs.GetSize(), 28);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(offsets[i], 4 * i);

  CSmartStructure mixed;
  std::int32_t byte = -1, dbl = -1, pointer = -1, after = -1;
  // Fields are packed without alignment gaps: the byte takes offset 0, the double 1 to 8 and the
  // pointer starts at 9. With 8-byte pointers the last long is at 17 and the size is 21.
  mixed.AddByteField(&byte).AddDoubleField(&dbl).AddPointerField(&pointer).AddLongField(&after);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(pointer, 9);
  EXPECT_EQ(after, 9 + static_cast<std::int32_t>(sizeof(void*)));
  EXPECT_EQ(mixed.GetSize(), after + 4);
  // Fields never set read as zero, also at these unaligned offsets.
  EXPECT_EQ(mixed.GetLong(0), 0);
  EXPECT_EQ(mixed.GetDouble(1), 0.0);
  EXPECT_EQ(mixed.GetPointer(9), nullptr);
}

TEST(SmartStructure, ATypedFieldBelongsToTheStructureItWasGiven) {
  RecordingStructure first;
  RecordingStructure second;
  std::int32_t skipped;
  // This plain field takes offset 0, so the typed fields made next must start at 4.
  first.AddLongField(&skipped);
  CTypedField a(first);
  // A structure made later does not take over fields of the earlier one.
  CTypedField b(first);
  CTypedField c(second);
  EXPECT_EQ(a.GetOffset(), 4);
  EXPECT_EQ(b.GetOffset(), 8);
  EXPECT_EQ(c.GetOffset(), 0);
  a.Set(11);
  b.Set(-5);
  c.Set(3);
  // Each value arrives at the structure its field was made with, in the order of the Set calls and
  // at that field's offset.
  EXPECT_EQ(first.sets, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 11}, {8, -5}}));
  EXPECT_EQ(second.sets, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 3}}));
  // Three fields of 4 bytes; setting values does not add to the size.
  EXPECT_EQ(first.GetSize(), 12);
}

TEST(PlugInData, WithoutFieldsTheFirstGetOrSetThrows) {
  CPlugInData data;
  // ModelCodeOf answers 0 when nothing is thrown, so -9060 proves both the throw and its code.
  EXPECT_EQ(ModelCodeOf([&] { data.GetLong(0); }), -9060);
  EXPECT_EQ(ModelCodeOf([&] { data.SetDouble(0, 1.0); }), -9060);
}

TEST(PlugInData, ValuesLiveInTheShadowUntilTheHostSuppliesABuffer) {
  CPlugInData data;
  std::int32_t l, d, f, p;
  // The float is kept in a long field, as both take 4 bytes. With 8-byte pointers the size is 4 +
  // 8 + 4 + 8 = 24.
  data.AddLongField(&l).AddDoubleField(&d).AddLongField(&f).AddPointerField(&p);
  EXPECT_EQ(data.GetLong(l), 0);
  data.SetLong(l, -123456);
  data.SetDouble(d, 2.5);
  data.SetFloat(f, 0.25f);
  data.SetPointer(p, &data);
  EXPECT_EQ(data.GetLong(l), -123456);
  EXPECT_EQ(data.GetDouble(d), 2.5);
  EXPECT_EQ(data.GetFloat(f), 0.25f);
  EXPECT_EQ(data.GetPointer(p), &data);
  EXPECT_EQ(data.GetSharedBuffer(), nullptr);
  // A field outside the structure is refused before anything is touched.
  EXPECT_EQ(ModelCodeOf([&] { data.GetLong(data.GetSize() - 2); }), -1);
  // The read above starts 2 bytes before the end and would run 2 bytes past it; this write would
  // start before the structure. Both give -1, unlike the -9060 of a structure without fields.
  EXPECT_EQ(ModelCodeOf([&] { data.SetLong(-4, 1); }), -1);
  EXPECT_EQ(data.GetDataKind(), 0);
}

TEST(StructureServiceBinding, WithoutAHostCallbackNothingHappens) {
  int object = 0;
  // With no callback to reach, the calls in this test report success rather than an error.
  EXPECT_EQ(RegisterWithHost(&object, plugin_kind::kPlugIn), 0);
  EXPECT_EQ(UnregisterFromHost(&object), 0);
  CDescriptorBuilder builder;
  builder.AddWord(2);
  EXPECT_EQ(DescribeToHost(&object, builder.Build()), 0);
  CPlugInData data;
  std::int32_t offset;
  data.AddLongField(&offset);
  data.SetLong(offset, 5);
  EXPECT_EQ(data.DescribeToHost(), 0);
  EXPECT_EQ(data.GetSharedBuffer(), nullptr);
  // Describing the data without a host supplies no buffer, so the value set earlier must still be
  // read from the shadow.
  EXPECT_EQ(data.GetLong(offset), 5);
}
