/*
 * Checks the parser that stores named, typed numbers in a plug-in chunk and reads them back.
 * Written sizes a buffer from the parser and lets it write, while FromData wraps hand-made bytes
 * in a chunk whose size field ends exactly at the last byte. The first tests pin the byte layout
 * and then the round trip by name and type. The later ones feed over-long names and damaged data,
 * where the parser must stay within the size field and keep only what it read before the damage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChunkDataParser.h"

namespace {

// A chunk buffer filled with a recognisable byte, so that untouched padding shows.
struct ChunkBuffer {
  // The size counts the header too, so the data area is size minus kChunkHeaderSize.
  explicit ChunkBuffer(std::size_t size, std::uint8_t fill = 0xAA) : bytes(size, fill) {}
  SFicPlugInChunk* chunk() { return reinterpret_cast<SFicPlugInChunk*>(bytes.data()); }
  std::vector<std::uint8_t> data() const {
    return std::vector<std::uint8_t>(bytes.begin() + kChunkHeaderSize, bytes.end());
  }
  std::vector<std::uint8_t> bytes;
};

// The buffer has exactly the size the parser announced, so GetChunkSize and Write must agree on
// the layout.
ChunkBuffer Written(ChunkDataParser& parser) {
  ChunkBuffer buffer(static_cast<std::size_t>(parser.GetChunkSize()));
  EXPECT_EQ(parser.Write(buffer.chunk()), 0);
  return buffer;
}

// A chunk whose size field covers exactly the given data bytes.
ChunkBuffer FromData(const std::vector<std::uint8_t>& data) {
  ChunkBuffer buffer(kChunkHeaderSize + data.size(), 0);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!data.empty()) std::memcpy(buffer.bytes.data() + kChunkHeaderSize, data.data(), data.size());
  buffer.chunk()->size = static_cast<std::int32_t>(buffer.bytes.size());
  return buffer;
}

}  // namespace

TEST(ChunkDataParser, GoldenBytes) {
  ChunkDataParser parser;
  parser.AddDouble("gain", 0.5);
  // The marker takes 4 bytes, "d_gain" with its zero 7, padded to 8, and the double 8: 4 + 8 + 8 =
  // 20. The chunk adds the 56-byte header, giving 76.
  EXPECT_EQ(parser.GetDataSize(), 20);
  EXPECT_EQ(parser.GetChunkSize(), 76);
  ChunkBuffer one = Written(parser);
  EXPECT_EQ(one.chunk()->size, 76);
  const std::vector<std::uint8_t> gain = {1, 1, 1, 1, 'd', '_', 'g', 'a', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
  EXPECT_EQ(one.data(), gain);

  parser.Clear();
  parser.AddFloat("f", 1.0f);
  parser.AddLong("lv", -2);
  parser.AddShort("s", 0x1234);
  // The float record takes 4 + 4 bytes, the long 8 + 4 because "l_lv" and its zero are padded from
  // 5 to 8, and the short 4 + 2 plus 2 of padding. With the marker that is 4 + 8 + 12 + 8 = 32.
  EXPECT_EQ(parser.GetDataSize(), 32);
  // Float, long and short are stored high byte first, unlike the double above, whose
  // 0x3FE0000000000000 ends in E0 3F.
  const std::vector<std::uint8_t> mixed = {1, 1, 1, 1, 'f',  '_',  'f',  0,    0x3F, 0x80, 0,   0, 'l',  '_',  'l', 'v',
                                           0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 's',  '_',  's', 0, 0x12, 0x34, 0,   0};
  ChunkBuffer three = Written(parser);
  EXPECT_EQ(three.data(), mixed);
}

TEST(ChunkDataParser, ValuesReadBackByNameAndType) {
  ChunkDataParser writer;
  writer.AddFloat("width", -0.25f);
  writer.AddLong("mode", -123456);
  writer.AddDouble("gain", 1.0 / 3.0);
  writer.AddShort("steps", -2);
  writer.AddLong("", 7);
  ChunkBuffer buffer = Written(writer);

  ChunkDataParser reader;
  // This entry must be gone after Parse, which replaces the old contents instead of adding to
  // them.
  reader.AddLong("stale", 1);
  reader.Parse(buffer.chunk());
  float f = 0;
  std::int32_t l = 0;
  double d = 0;
  std::int16_t s = 0;
  // Lookups in written order move the cursor one entry at a time.
  EXPECT_TRUE(reader.GetFloat("width", &f));
  EXPECT_EQ(reader.GetCursor(), 0);
  EXPECT_TRUE(reader.GetLong("mode", &l));
  EXPECT_EQ(reader.GetCursor(), 1);
  EXPECT_TRUE(reader.GetDouble("gain", &d));
  EXPECT_TRUE(reader.GetShort("steps", &s));
  EXPECT_EQ(reader.GetCursor(), 3);
  EXPECT_EQ(f, -0.25f);
  EXPECT_EQ(l, -123456);
  EXPECT_EQ(d, 1.0 / 3.0);
  EXPECT_EQ(s, -2);
  // An empty name is a valid key, since the type prefix still makes the stored text non-empty.
  EXPECT_TRUE(reader.GetLong("", &l));
  EXPECT_EQ(l, 7);
  // Wrong type or missing name: false and the output untouched.
  l = 99;
  EXPECT_FALSE(reader.GetLong("gain", &l));
  EXPECT_FALSE(reader.GetLong("stale", &l));
  EXPECT_EQ(l, 99);
  EXPECT_EQ(reader.FindEntry("width"), 0);
  EXPECT_EQ(reader.FindEntry("nothing"), -1);
  // The hit on "width" put the cursor at 0, and the failed search after it left it there.
  EXPECT_EQ(reader.GetCursor(), 0);
  EXPECT_FALSE(reader.IsEmpty());
  reader.Clear();
  EXPECT_TRUE(reader.IsEmpty());
  EXPECT_EQ(reader.GetCursor(), -1);
}

TEST(ChunkDataParser, LongNamesAreCutSoThatRecordsStayInStep) {
  ChunkDataParser writer;
  const std::string longName(300, 'x');
  writer.AddLong(longName.c_str(), 5);
  writer.AddLong("next", 6);
  ChunkBuffer buffer = Written(writer);
  ChunkDataParser reader;
  reader.Parse(buffer.chunk());
  std::int32_t value = 0;
  // The name is cut to 253 characters, which with the two-character type prefix makes 255. The
  // reader must ask for the cut name.
  EXPECT_TRUE(reader.GetLong(std::string(253, 'x').c_str(), &value));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(reader.GetLong("next", &value));
  EXPECT_EQ(value, 6);
}

TEST(ChunkDataParser, CorruptDataReadsNoBytePastItsEnd) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::vector<std::string> names;
  };
  const std::vector<std::uint8_t> marker = {1, 1, 1, 1};
  auto with = [&](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> data = marker;
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
  };
  // A long needs four value bytes and gets three, a double needs eight and gets seven; such a
  // record is dropped whole. A record before the damage survives, as "a" does ahead of the unknown
  // tag. The short at the end is complete even without its two padding bytes.
  const Case cases[] = {
      {"empty", {}, {}},
      {"marker only", marker, {}},
      {"no marker", {1, 1, 1, 2, 'l', '_', 'a', 0, 0, 0, 0, 1}, {}},
      {"value cut short", with({'l', '_', 'a', 0, 0, 0, 0}), {}},
      {"double cut short", with({'d', '_', 'a', 0, 1, 2, 3, 4, 5, 6, 7}), {}},
      {"name without end", with({'l', '_', 'a', 'b', 'c'}), {}},
      {"unknown tag stops",
       with({'l', '_', 'a', 0, 0, 0, 0, 1, 'x', '_', 'b', 0, 0, 0, 0, 2, 'l', '_', 'c', 0, 0, 0, 0, 3}),
       {"a"}},
      {"empty text stops", with({0, 0, 0, 0, 0, 0, 0, 1}), {}},
      {"short at the end", with({'s', '_', 'a', 0, 0x00, 0x05}), {"a"}},
  };
  for (const Case& c : cases) {
    ChunkBuffer buffer = FromData(c.data);
    ChunkDataParser reader;
    reader.AddLong("stale", 1);
    reader.Parse(buffer.chunk());
    for (const std::string& name : c.names) EXPECT_NE(reader.FindEntry(name.c_str()), -1) << c.name << " " << name;
    std::int32_t value = 0;
    EXPECT_FALSE(reader.GetLong("stale", &value)) << c.name;
    EXPECT_EQ(reader.IsEmpty(), c.names.empty()) << c.name;
  }
  // A size field below the header's size reads nothing.
  ChunkBuffer small = FromData(with({'l', '_', 'a', 0, 0, 0, 0, 1}));
  // The buffer really holds a valid record, so only the size field can stop the parser: 56 ends at
  // the header and 60 right after the marker.
  for (std::int32_t size : {0, -5, 56, 60}) {
    small.chunk()->size = size;
    ChunkDataParser reader;
    reader.Parse(small.chunk());
    EXPECT_TRUE(reader.IsEmpty()) << size;
  }
}
