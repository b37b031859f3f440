// What a copy reads from its placeholder fields, with the reports of missing values.
#include <gtest/gtest.h>

#include "PlaceholderReaders.h"
#include "host_abi.h"
#include "support/TemplateFieldsForTests.h"
#include "win/testing/prompts.h"

namespace {

// Reading empties the history, so each call returns only the alerts shown since the last one and a
// second call in a row returns none.
std::vector<std::string> Alerts() {
  std::vector<std::string> texts;
  for (const auto& shown : win::prompts::History()) texts.push_back(shown.text);
  win::prompts::Reset();
  return texts;
}

}  // namespace

// The value must match as a whole but in any letter case: "sYnThEsIzEr" counts, "Synthesizer2"
// does not. A synthesizer is also an instrument, while a MIDI effect is an instrument only.
TEST(PlaceholderReaders, TypeFieldDecidesInstrumentKindAndCategory) {
  const struct {
    const char* field;
    bool instrument;
    bool synthesizer;
  } rows[] = {
      {"PLUGIN_TYPE:Synthesizer", true, true},     {"PLUGIN_TYPE:sYnThEsIzEr", true, true},
      {"PLUGIN_TYPE:MidiEffect", true, false},     {"PLUGIN_TYPE:midieffect", true, false},
      {"PLUGIN_TYPE:Effect", false, false},        {"PLUGIN_TYPE:Synthesizer2", false, false},
      {"PLUGIN_TYPE_PADDED_PADDED", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    SetTemplateField(TemplateField::kType, row.field);
    EXPECT_EQ(IsInstrumentType(), row.instrument);
    EXPECT_EQ(IsSynthesizerType(), row.synthesizer);
  }
  EXPECT_TRUE(Alerts().empty());
}

// Kinds 1 and 4 give the field's own number, with -5 wrapping to 4294967291 as unsigned; the other
// valid kinds give codes in which -5 does not appear.
TEST(PlaceholderReaders, IdsByKind) {
  SetTemplateField(TemplateField::kPluginId, "PLUGIN_ID:-5");
  const struct {
    std::int32_t kind;
    std::uint32_t id;
  } rows[] = {{0, FourCC("wTSV")},
              {1, static_cast<std::uint32_t>(-5)},
              {2, FourCC("!!!0")},
              {3, FourCC("!!!1")},
              {4, static_cast<std::uint32_t>(-5)}};
  for (const auto& row : rows) EXPECT_EQ(GetPlugInId(row.kind), row.id) << row.kind;
  // Drains the history too, so the check after kind 5 sees that call's alert alone.
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(GetPlugInId(5), 0u);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Bad ID request"});
}

TEST(PlaceholderReaders, MissingIdIsReportedForEveryKind) {
  for (const char* field : {"PLUGIN_ID:0", "PLUGIN_ID:PADDED_PADDED_PADDED", "1234"}) {
    SCOPED_TRACE(field);
    SetTemplateField(TemplateField::kPluginId, field);
    // Kinds 0 and 2 fail as well, though their codes don't show the number. Kind 5 gets the
    // missing-ID alert instead of "Bad ID request", so the missing ID takes precedence over the
    // bad kind.
    for (std::int32_t kind : {0, 2, 5}) EXPECT_EQ(GetPlugInId(kind), 0u) << kind;
    EXPECT_EQ(Alerts(), std::vector<std::string>(3, "Couldn't determine 4CC ID!"));
  }
}

// Zero, negative and non-numeric values fall back to 2 silently; only a field without its prefix
// is reported.
TEST(PlaceholderReaders, OutputCount) {
  const struct {
    const char* field;
    int outputs;
    bool reported;
  } rows[] = {{"NUM_OUTPUTS:8", 8, false},
              {"NUM_OUTPUTS:0", 2, false},
              {"NUM_OUTPUTS:-4", 2, false},
              {"NUM_OUTPUTS:PADDED_PADDED_PADDED", 2, false},
              {"8", 2, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    SetTemplateField(TemplateField::kNumOutputs, row.field);
    EXPECT_EQ(GetConfiguredOutputs(), row.outputs);
    EXPECT_EQ(Alerts().size(), row.reported ? 1u : 0u);
  }
}
