// The placeholder fields: selectors, the patch rule and the template's read rules.
#include "PlaceholderConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The category wins over the MIDI flag: {1, 1} and {1, 0} both give Synthesizer. Only with
// category 0 does the flag decide, between MidiEffect and Effect.
TEST(PlaceholderConfig, TypeAndOutputSelectors) {
  struct TypeCase {
    int category, midi;
    const char* expected;
  };
  for (TypeCase c : {TypeCase{1, 1, "PLUGIN_TYPE:Synthesizer"}, TypeCase{1, 0, "PLUGIN_TYPE:Synthesizer"},
                     TypeCase{0, 1, "PLUGIN_TYPE:MidiEffect"}, TypeCase{0, 0, "PLUGIN_TYPE:Effect"}})
    EXPECT_STREQ(placeholder::TypeValue(c.category, c.midi), c.expected) << c.category << c.midi;
  struct OutputCase {
    int outputs, canMono;
    const char* expected;
  };
  // No outputs count as Mono, just as one does. With more than one, canMono decides: {8, 1} gives
  // Any, {2, 0} gives Stereo.
  for (OutputCase c : {OutputCase{1, 1, "OUTPUT_CONFIG:Mono"}, OutputCase{0, 0, "OUTPUT_CONFIG:Mono"},
                       OutputCase{2, 0, "OUTPUT_CONFIG:Stereo"}, OutputCase{8, 1, "OUTPUT_CONFIG:Any"}})
    EXPECT_STREQ(placeholder::OutputConfigValue(c.outputs, c.canMono), c.expected) << c.outputs << c.canMono;
}

TEST(PlaceholderConfig, PatchFillsEveryOccurrenceAndKeepsTheTerminator) {
  struct Case {
    std::size_t length;
    std::size_t kept;
  };
  // A value keeps at most 55 characters: one of 56 loses its last. Length 0 leaves the whole field
  // NUL.
  for (Case c : {Case{55, 55}, Case{56, 55}, Case{3, 3}, Case{0, 0}}) {
    std::string field(placeholder::kVendor);
    // Each copy has a 0x7f guard byte right behind it, so a write past the field's end shows. The
    // first field starts at 4, after "head"; the second lies one field length plus 4 further on,
    // past the guard and "mid".
    std::string file = "head" + field + "\x7f" + "mid" + field + "\x7f";
    std::string value(c.length, 'v');
    EXPECT_EQ(placeholder::Patch(file, placeholder::kVendor, value), 2u);
    for (std::size_t at : {std::size_t{4}, 4 + field.size() + 4}) {
      EXPECT_EQ(file.substr(at, c.kept), std::string(c.kept, 'v'));
      EXPECT_EQ(file.substr(at + c.kept, field.size() - c.kept), std::string(field.size() - c.kept, '\0'));
      EXPECT_EQ(file[at + field.size()], '\x7f');  // never touched
    }
    EXPECT_EQ(file.find("PADDED"), std::string::npos);
  }
  // Only the start of a field: it neither counts as an occurrence nor changes.
  std::string shortFile = "PLUGIN_VENDOR_";
  EXPECT_EQ(placeholder::Patch(shortFile, placeholder::kVendor, "x"), 0u);
  EXPECT_EQ(shortFile, "PLUGIN_VENDOR_");
}

TEST(PlaceholderConfig, CompanionFieldIsAPrefixOfTheNameField) {
  // A search for the companion field therefore also matches the first bytes of a name field, so
  // the order matters when both are patched in one file.
  EXPECT_EQ(placeholder::kName.substr(0, placeholder::kCompanionName.size()), placeholder::kCompanionName);
}

TEST(PlaceholderConfig, ReadRulesOfTheTemplate) {
  EXPECT_TRUE(placeholder::IsInstrumentKind("PLUGIN_TYPE:SYNTHESIZER"));
  EXPECT_TRUE(placeholder::IsSynthesizerCategory("PLUGIN_TYPE:synthesizer"));
  // A MIDI effect is an instrument kind without being a synthesizer, so the two checks can't
  // replace each other.
  EXPECT_TRUE(placeholder::IsInstrumentKind("PLUGIN_TYPE:MidiEffect"));
  EXPECT_FALSE(placeholder::IsSynthesizerCategory("PLUGIN_TYPE:MidiEffect"));
  EXPECT_FALSE(placeholder::IsInstrumentKind("PLUGIN_TYPE:Effect"));
  EXPECT_FALSE(placeholder::IsInstrumentKind(std::string(placeholder::kType).c_str()));

  bool colon = false;
  EXPECT_EQ(placeholder::OutputCount("NUM_OUTPUTS:6", &colon), 6);
  EXPECT_TRUE(colon);
  // Counts below 1 fall back to stereo, as does a field that was never patched.
  EXPECT_EQ(placeholder::OutputCount("NUM_OUTPUTS:0"), 2);
  EXPECT_EQ(placeholder::OutputCount("NUM_OUTPUTS:-3"), 2);
  EXPECT_EQ(placeholder::OutputCount(std::string(placeholder::kNumOutputs).c_str()), 2);
  // Without a colon there is no number to read: the count is still 2, and only the flag tells this
  // from a real "2".
  EXPECT_EQ(placeholder::OutputCount("damaged", &colon), 2);
  EXPECT_FALSE(colon);

  // A negative identifier (top bit set) is written with its sign and reads back whole.
  std::int32_t id = static_cast<std::int32_t>(0xC1424344u);
  // 0xC1424344 as a signed number is -1052622012, so the field reads "PLUGIN_ID:-1052622012".
  EXPECT_EQ(placeholder::PluginId(("PLUGIN_ID:" + std::to_string(id)).c_str()), id);
  EXPECT_EQ(placeholder::PluginId(std::string(placeholder::kPluginId).c_str()), 0);

  struct Layout {
    const char* config;
    bool mono, stereo, monoToStereo;
  };
  // Unlike the type, the layout is compared with case: "ANY" allows nothing, and neither does the
  // unpatched field.
  for (Layout c : {Layout{"OUTPUT_CONFIG:Mono", true, false, false}, Layout{"OUTPUT_CONFIG:Stereo", false, true, false},
                   Layout{"OUTPUT_CONFIG:Any", true, true, true}, Layout{"OUTPUT_CONFIG:ANY", false, false, false},
                   Layout{"OUTPUT_CONFIG:PADDED_PADDED_PADDED", false, false, false}}) {
    EXPECT_EQ(placeholder::IsLayoutAllowed(c.config, 1, 1), c.mono) << c.config;
    EXPECT_EQ(placeholder::IsLayoutAllowed(c.config, 2, 2), c.stereo) << c.config;
    EXPECT_EQ(placeholder::IsLayoutAllowed(c.config, 1, 2), c.monoToStereo) << c.config;
  }
}

}  // namespace
