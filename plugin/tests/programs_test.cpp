// Programs and chunks: the record layout, the size/version rules, the older layout and
// names that arrive without their terminator.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ProgramRecord.h"
#include "TestHost.h"

namespace {

using quorvintest::MakePlugin;

// Copies the bytes out at once, so a result can be compared with later ones whatever the plug-in
// then does with its own memory.
std::vector<unsigned char> Chunk(Quorvin& plugin, bool preset) {
  void* data = nullptr;
  const VstInt32 size = plugin.getChunk(&data, preset);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return {bytes, bytes + size};
}

// Builds a chunk of exactly `size` bytes, valid or not: init records laid end to end at the stride
// of the version, with the version word of the first one overwritten last. A version that is not
// the old one gets the 120-byte stride.
std::vector<unsigned char> Versioned(std::uint32_t version, std::size_t size) {
  std::vector<unsigned char> bytes(size, 0);
  const ProgramRecord init = MakeInitRecord(0, 1);
  // A remainder shorter than a version word stays zero: at size 121 one record is copied and the
  // last byte is left. Size 3 skips the loop altogether.
  for (std::size_t at = 0; at + 4 <= size; at += version == kProgramRecordOldVersion ? 112 : 120) {
    // The last record is cut to what is left: at size 15359 the 128th starts at 15240 and gets 119
    // bytes.
    std::memcpy(bytes.data() + at, &init,
                std::min<std::size_t>(size - at, version == kProgramRecordOldVersion ? 112 : 120));
  }
  // Most significant byte first, whatever the machine's own order: 0x00020000 becomes 0, 2, 0, 0.
  const unsigned char word[4] = {static_cast<unsigned char>(version >> 24), static_cast<unsigned char>(version >> 16),
                                 static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version)};
  std::memcpy(bytes.data(), word, std::min<std::size_t>(size, 4));
  return bytes;
}

TEST(ProgramsTest, NewInstanceBankHoldsNamedInitRecordsWithAutoSelectOnlyInTheWorkingOne) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  const std::vector<unsigned char> bank = Chunk(*plugin, false);
  // 128 records of 120 bytes.
  ASSERT_EQ(bank.size(), 15360u);
  for (int i = 0; i < kNumPrograms; ++i) {
    ProgramRecord record;
    std::memcpy(&record, bank.data() + i * 120, 120);
    EXPECT_EQ(ReadRecordVersion(&record), kProgramRecordVersion);
    EXPECT_STREQ(record.name, ("Prog " + std::to_string(i + 1)).c_str());
    // Asking for a bank puts the working record into its slot, here slot 0 of a new instance; the
    // other slots come from the table.
    EXPECT_EQ(record.autoSelect, i == 0 ? 1 : 0) << i;
    EXPECT_EQ(record.unitIndex, -2);
    EXPECT_EQ(record.routing, 0);
    EXPECT_EQ(record.midiTarget, 1);
    EXPECT_EQ(record.audioEnabled, 1);
    EXPECT_EQ(record.multiMsb, 255);
    EXPECT_EQ(record.singleProgram, 255);
  }
  // Checks the stored bytes themselves, since a reader and a writer sharing a wrong byte order
  // would still agree with each other.
  EXPECT_EQ(std::vector<unsigned char>(bank.begin(), bank.begin() + 4), (std::vector<unsigned char>{0, 1, 0, 1}));
}

// The host copies a chunk after the call, while the idle tick (on the module's own thread
// when the host's are late) or the editor may change the settings: it copies them as they
// were when it asked.
TEST(ProgramsTest, APresetChunkHoldsTheSettingsAsTheyWereWhenAsked) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  void* data = nullptr;
  const VstInt32 size = plugin->getChunk(&data, true);
  ASSERT_EQ(size, 120);
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::vector<unsigned char> asked(bytes, bytes + size);
  plugin->setManualAddress(0x0A000001u);
  ASSERT_EQ(plugin->workingRecord().manualAddress, 0x0A000001u);
  // Must read through the first pointer before the next request below, which asks the plug-in for
  // a fresh chunk.
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size), asked);
  EXPECT_EQ(Chunk(*plugin, true).size(), 120u);
  ProgramRecord now;
  // The temporary vector lives until the end of this statement, long enough for the copy.
  std::memcpy(&now, Chunk(*plugin, true).data(), sizeof now);
  EXPECT_EQ(now.manualAddress, 0x0A000001u) << "the next chunk holds the change";
}

struct ChunkCase {
  bool preset;
  std::uint32_t version;
  std::size_t size;
  bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const ChunkCase& c, std::ostream* out) {
  *out << (c.preset ? "preset" : "bank") << " version " << std::hex << c.version << std::dec << " size " << c.size;
}

class ChunkSizeTest : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkSizeTest, AcceptsOnlyTheSizeOfItsVersionAndTouchesNothingWhenRefused) {
  const ChunkCase& c = GetParam();
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  // A name unlike the "Init" of the chunk's records, so that a refused chunk that was applied even
  // in part would show in the comparison.
  plugin->setProgramName(const_cast<char*>("Before"));
  const std::vector<unsigned char> bankBefore = Chunk(*plugin, false);
  const std::vector<unsigned char> presetBefore = Chunk(*plugin, true);

  std::vector<unsigned char> bytes = Versioned(c.version, c.size);
  const VstInt32 answer = plugin->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), c.preset);
  if (c.accepted) {
    EXPECT_EQ(answer, static_cast<VstInt32>(c.size));
    // The name sits at the same offset in both layouts, so one check serves both. For a bank it is
    // the first record that counts, as a new instance works on program 0.
    EXPECT_STREQ(plugin->workingRecord().name, "Init");
  } else {
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Chunk(*plugin, true), presetBefore);
    EXPECT_EQ(Chunk(*plugin, false), bankBefore);
  }
}

// A full bank is 128 records: 15360 bytes at 120 each, 14336 at 112. Each version is also tried
// with the other's size, and the current one a byte off. Size 3 cannot hold even the version word,
// and 0x01000100 is stored as 1, 0, 1, 0, the current version's bytes reversed.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkSizeTest,
    testing::Values(
        ChunkCase{true, kProgramRecordVersion, 120, true}, ChunkCase{true, kProgramRecordOldVersion, 112, true},
        ChunkCase{true, kProgramRecordOldVersion, 120, false}, ChunkCase{true, kProgramRecordVersion, 112, false},
        ChunkCase{true, kProgramRecordVersion, 121, false}, ChunkCase{true, 0x00020000, 120, false},
        ChunkCase{true, kProgramRecordVersion, 3, false}, ChunkCase{false, kProgramRecordVersion, 15360, true},
        ChunkCase{false, kProgramRecordOldVersion, 14336, true}, ChunkCase{false, kProgramRecordVersion, 15359, false},
        ChunkCase{false, kProgramRecordVersion, 14336, false}, ChunkCase{false, kProgramRecordOldVersion, 15360, false},
        ChunkCase{false, 0x01000100, 15360, false}));

TEST(ProgramsTest, OlderPresetIsUpgradedAndAcceptedAgain) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  // Routing 7 and MIDI target 3 differ from a new instance's 0 and 1, so finding them later proves
  // they came from the chunk.
  ProgramRecord old = MakeInitRecord(7, 3);
  WriteRecordVersion(old, kProgramRecordOldVersion);
  std::strcpy(old.name, "Old one");
  std::vector<unsigned char> bytes(112);
  // The old layout is the first 112 bytes of the current record.
  std::memcpy(bytes.data(), &old, 112);
  ASSERT_EQ(plugin->setChunk(bytes.data(), 112, true), 112);

  const std::vector<unsigned char> upgraded = Chunk(*plugin, true);
  ASSERT_EQ(upgraded.size(), 120u);
  ProgramRecord record;
  std::memcpy(&record, upgraded.data(), 120);
  EXPECT_EQ(ReadRecordVersion(&record), kProgramRecordVersion);
  EXPECT_STREQ(record.name, "Old one");
  EXPECT_EQ(record.routing, 7);
  EXPECT_EQ(record.midiTarget, 3);
  EXPECT_EQ(record.manualAddress, 0u);
  EXPECT_EQ(record.manualAddressValid, 0);

  // A fresh instance, so the name can only come from the upgraded chunk.
  auto other = MakePlugin();
  ASSERT_TRUE(other);
  std::vector<unsigned char> again = upgraded;
  EXPECT_EQ(other->setChunk(again.data(), 120, true), 120);
  EXPECT_STREQ(other->workingRecord().name, "Old one");
}

TEST(ProgramsTest, BankKeepsProgramIndexAndTheOthersFollowTheirRecords) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  // Any index but the initial 0 would do: it shows that loading a bank does not go back to the
  // first program.
  plugin->setProgram(5);
  std::vector<unsigned char> bank = Versioned(kProgramRecordVersion, 15360);
  // The name follows the four-byte version word: record 5 gets "B5" at byte 604.
  for (int i = 0; i < kNumPrograms; ++i)
    std::snprintf(reinterpret_cast<char*>(bank.data() + i * 120 + 4), 24, "B%d", i);
  // Only the first record's version counts.
  bank[120] = 0x7f;
  ASSERT_EQ(plugin->setChunk(bank.data(), 15360, false), 15360);
  EXPECT_EQ(plugin->getProgram(), 5);
  // The working record is reloaded from the slot of the current program, not from the first.
  EXPECT_STREQ(plugin->workingRecord().name, "B5");
  char name[24];
  ASSERT_TRUE(plugin->getProgramNameIndexed(0, 7, name));
  EXPECT_STREQ(name, "B7");
}

TEST(ProgramsTest, NamesWithoutTerminatorAreCutInsideTheirFields) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  ProgramRecord record = MakeInitRecord(0, 1);
  // Fills the whole field and leaves no zero byte in it. Of its 24 characters 23 can survive, the
  // last giving way to the terminator.
  std::memset(record.name, 'N', sizeof record.name);
  std::memset(record.unitName, 'U', sizeof record.unitName);
  // An exact-size heap copy, so that any read past the record shows under ASan.
  auto preset = std::make_unique<unsigned char[]>(120);
  std::memcpy(preset.get(), &record, 120);
  ASSERT_EQ(plugin->setChunk(preset.get(), 120, true), 120);

  auto name = std::make_unique<char[]>(kVstMaxProgNameLen);
  plugin->getProgramName(name.get());
  EXPECT_EQ(std::string(name.get()), std::string(23, 'N'));
  ASSERT_TRUE(plugin->getProgramNameIndexed(0, 0, name.get()));
  EXPECT_EQ(std::string(name.get()), std::string(23, 'N'));
  EXPECT_EQ(plugin->workingRecord().unitName[63], 0);

  auto bank = std::make_unique<unsigned char[]>(15360);
  for (int i = 0; i < kNumPrograms; ++i) std::memcpy(bank.get() + i * 120, &record, 120);
  ASSERT_EQ(plugin->setChunk(bank.get(), 15360, false), 15360);
  // Program 100 is not the current one, so this name comes from the table: the cut must reach
  // every record of a bank, not just the working one.
  ASSERT_TRUE(plugin->getProgramNameIndexed(0, 100, name.get()));
  EXPECT_EQ(std::string(name.get()), std::string(23, 'N'));
}

TEST(ProgramsTest, ProgramNamesAndIndexes) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  std::string longName(40, 'x');
  plugin->setProgramName(longName.data());
  char name[24] = "untouched";
  // For the current program the name comes from the working record, while its table slot still
  // holds the old one.
  ASSERT_TRUE(plugin->getProgramNameIndexed(0, 0, name));
  EXPECT_EQ(std::string(name), std::string(23, 'x'));
  // The table follows only when the program is left or a bank is asked for.
  EXPECT_STREQ(plugin->tableRecord(0).name, "Prog 1");
  // Called only for its effect: a bank request writes the working record back to the table.
  Chunk(*plugin, false);
  EXPECT_EQ(std::string(plugin->tableRecord(0).name), std::string(23, 'x'));

  // Puts a known text back, so that the refused indexes can be seen to leave the caller's buffer
  // alone.
  std::strcpy(name, "untouched");
  EXPECT_FALSE(plugin->getProgramNameIndexed(0, -1, name));
  EXPECT_FALSE(plugin->getProgramNameIndexed(0, 128, name));
  EXPECT_STREQ(name, "untouched");

  plugin->setProgram(3);
  EXPECT_EQ(plugin->getProgram(), 3);
  EXPECT_STREQ(plugin->workingRecord().name, "Prog 4");
  EXPECT_EQ(plugin->workingRecord().autoSelect, 0);
  // Valid indexes run from 0 to 127; one outside them is ignored and the current program stays.
  plugin->setProgram(128);
  plugin->setProgram(-1);
  EXPECT_EQ(plugin->getProgram(), 3);
}

}  // namespace
