// Chunks across a reload, as a host saves a project and opens it in a new session:
// a bank and a program move to a fresh instance with their unit and routing, an older
// preset is upgraded, wrong sizes are refused, and names without terminators stay
// inside their fields and the host's buffers.
#include <gtest/gtest.h>

#include "PluginHarness.h"
#include "QuorvinInstance.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

// Serves both as the host's block size and as the frame count given to RunBlock, so the two agree.
constexpr int kFrames = 128;

vsthost::HostSettings Settings() {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = kFrames;
  return settings;
}

class PluginChunks : public PluginHarness {};

TEST_F(PluginChunks, BankSavedByOneInstanceRestoresUnitRoutingAndTargetInAFreshOne) {
  simunit::SimUnit& unit = StartUnit();
  LoadedPlugin* first = Load(Settings());
  ASSERT_TRUE(first);
  // Channel 5 counts from zero: the parameter display further down reads "Chan  6", while the
  // audio request carries 5.
  PresetImage preset = PresetImage::Manual(unit.AddressValue(), 5);
  preset.name = "Strings";
  preset.unitName = "Unit A";
  preset.unitNameValid = true;
  preset.midiTarget = 3;
  ASSERT_EQ(first->SetPreset(preset), 120);
  first->host->effect()->setParameter(first->host->effect(), 2, 1.0f);
  const std::vector<unsigned char> bank = first->host->getChunk(false);
  const std::vector<unsigned char> program = first->host->getChunk(true);
  // A bank is 128 program records of 120 bytes each, 128 * 120 = 15360.
  ASSERT_EQ(bank.size(), 15360u);
  ASSERT_EQ(program.size(), 120u);
  // Both chunks are already held in the test's own vectors, so they outlast the first instance.
  first->host->unload();

  // The module is loaded afresh, as in a new session of the host.
  LoadedPlugin* second = Load(Settings());
  ASSERT_TRUE(second);
  ASSERT_EQ(second->host->setChunk(bank, false), 15360);
  EXPECT_EQ(second->host->getChunk(false), bank);
  EXPECT_EQ(second->host->getChunk(true), program);
  EXPECT_EQ(second->host->programs().at(0), "Strings");
  const auto parameters = second->host->parameters();
  ASSERT_EQ(parameters.size(), 3u);
  EXPECT_EQ(parameters[0].display, "Chan  6");
  EXPECT_EQ(parameters[1].display, "FX C");
  QuorvinInstance* instance = second->Instance();
  // The index is -1 while the address matches, so the restored choice of unit is checked by its
  // address and name, not by an index.
  EXPECT_EQ(instance->getUnitIndex(), -1);
  EXPECT_EQ(instance->getUnitAddress(), unit.AddressValue());
  EXPECT_STREQ(instance->getUnitName(), "Unit A");

  // And it streams there, on its channel.
  second->host->resume();
  for (int n = 1; n <= 12; ++n) RunBlock({second}, kFrames, &unit, static_cast<std::uint64_t>(n));
  ExpectNegatedEcho(*second, 8, 8);
  const auto requests = unit.Streaming().Recording().Received(DatagramKind::AudioRequest);
  ASSERT_FALSE(requests.empty());
  // The unit outlives the first instance and its recording may span both, so the latest request is
  // the one compared.
  EXPECT_EQ(requests.back().request->Channels(), std::vector<unsigned>{5});
}

TEST_F(PluginChunks, OlderPresetIsUpgradedWithoutAManualAddress) {
  LoadedPlugin* plugin = Load(Settings());
  ASSERT_TRUE(plugin);
  PresetImage old;
  old.name = "Old";
  old.routing = 9;
  old.unitIndex = -2;
  // setChunk returns the number of bytes it accepted. The older record has 112 bytes, 8 fewer than
  // the current 120, yet getChunk afterwards gives the longer form.
  ASSERT_EQ(plugin->host->setChunk(old.Bytes(true), true), 112);
  const std::vector<unsigned char> upgraded = plugin->host->getChunk(true);
  ASSERT_EQ(upgraded.size(), 120u);
  EXPECT_EQ(upgraded[0], 0x00);
  EXPECT_EQ(upgraded[1], 0x01);
  EXPECT_EQ(upgraded[2], 0x00);
  EXPECT_EQ(upgraded[3], 0x01);
  EXPECT_EQ(upgraded[99], 9);
  // Offset 116 lies beyond the 112 bytes that were loaded, so this value has to come from the
  // upgrade and not from the input.
  EXPECT_EQ(upgraded[116], 0) << "an older record has no manual address";
  EXPECT_EQ(plugin->host->fetchText(effGetProgramName), "Old");
  // The upgraded image loads again unchanged.
  ASSERT_EQ(plugin->host->setChunk(upgraded, true), 120);
  EXPECT_EQ(plugin->host->getChunk(true), upgraded);
}

// One chunk to refuse: preset is passed to setChunk to choose program or bank, old picks the
// 112-byte record layout, and size is the final length in bytes.
struct RefusedCase {
  const char* name;
  bool preset;
  bool old;
  int size;
};

class RefusedChunks : public PluginHarness, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedChunks, AreRefusedAndChangeNothing) {
  const RefusedCase& c = GetParam();
  LoadedPlugin* plugin = Load(Settings());
  ASSERT_TRUE(plugin);
  const auto bankBefore = plugin->host->getChunk(false);
  const auto presetBefore = plugin->host->getChunk(true);

  // The name and address are set here so that a partial load would show up when the chunks are
  // compared with the earlier ones.
  PresetImage record = PresetImage::Manual(0x7f000063, 4);
  record.name = "Refused";
  std::vector<unsigned char> bytes;
  // Whole records are appended until the size is reached, then the excess is cut off. For 121
  // bytes, two 120-byte records make 240 and are trimmed; for an old bank of 15360, 138 records of
  // 112 make 15456 first.
  while (bytes.size() < static_cast<std::size_t>(c.size)) {
    const auto image = record.Bytes(c.old);
    bytes.insert(bytes.end(), image.begin(), image.end());
  }
  bytes.resize(static_cast<std::size_t>(c.size));
  // A return of 0 means nothing was accepted; the two comparisons after it show that bank and
  // current program are untouched.
  EXPECT_EQ(plugin->host->setChunk(bytes, c.preset), 0);
  EXPECT_EQ(plugin->host->getChunk(false), bankBefore);
  EXPECT_EQ(plugin->host->getChunk(true), presetBefore);
}

// Length alone does not decide every case. 120 and 112 are both valid program sizes and 15360 is a
// valid bank size, so the cases that mix old and new layouts must be refused because the content
// does not match the length.
INSTANTIATE_TEST_SUITE_P(Table, RefusedChunks,
                         testing::Values(RefusedCase{"PresetOneShort", true, false, 119},
                                         RefusedCase{"PresetOneLong", true, false, 121},
                                         RefusedCase{"OldPresetAtNewSize", true, true, 120},
                                         RefusedCase{"NewPresetAtOldSize", true, false, 112},
                                         RefusedCase{"BankOneShort", false, false, 15359},
                                         RefusedCase{"OldBankAtNewSize", false, true, 15360},
                                         RefusedCase{"BankAsPreset", true, false, 15360},
                                         RefusedCase{"PresetAsBank", false, false, 120},
                                         RefusedCase{"VersionOnly", true, false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginChunks, NamesWithoutTerminatorsStayInsideTheirFieldsAndTheHostsBuffers) {
  LoadedPlugin* plugin = Load(Settings());
  ASSERT_TRUE(plugin);
  PresetImage preset;
  // Both names fill their fields completely, 24 and 64 bytes, leaving no room for a terminating
  // zero.
  preset.name = std::string(24, 'N');
  preset.unitName = std::string(64, 'U');
  preset.unitNameValid = true;
  std::vector<unsigned char> bank;
  // Every one of the 128 programs gets the full-length names, so the later loop checks each slot
  // and not just the current one.
  for (int i = 0; i < 128; ++i) {
    const auto image = preset.Bytes();
    bank.insert(bank.end(), image.begin(), image.end());
  }
  // Unterminated names are no reason for refusal: the whole bank is accepted and the names come
  // back one character shorter.
  ASSERT_EQ(plugin->host->setChunk(bank, false), 15360);
  // The program names are fetched into guarded buffers: TearDown reports any write
  // past them.
  EXPECT_EQ(plugin->host->fetchText(effGetProgramName), std::string(23, 'N'));
  const auto names = plugin->host->programs();
  ASSERT_EQ(names.size(), 128u);
  for (const auto& name : names) ASSERT_EQ(name, std::string(23, 'N'));
  const auto saved = plugin->host->getChunk(true);
  ASSERT_EQ(saved.size(), 120u);
  // The name field starts at offset 4 and the unit name at 28, so these are their last bytes, 27
  // and 91. Each held a letter on loading and is saved as zero.
  EXPECT_EQ(saved[4 + 23], 0);
  EXPECT_EQ(saved[28 + 63], 0);
}

}  // namespace
}  // namespace e2e
