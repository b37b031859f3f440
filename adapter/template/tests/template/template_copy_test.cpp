// Patched copies of the built template, loaded and opened by the testbed RTAS host as a
// host loads them: the group and effect types each copy registers from its fields.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "RtasHostDriver.h"
#include "support/TemplateCopies.h"
#include "test_support.h"
#include "win/testing/prompts.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

// Writes template copies with chosen fields, loads them as modules and asks each through its
// exported calls what it registered. Most tests open a copy through the engine, which knows it by
// its place in the loading order; one calls the open and close entry points itself to test their
// counting. Type lists come from Types, which selects the kind, asks the count and then queries
// index by index. Alerts are read from the recorded prompt history, so a test can require that
// none was shown or name the exact ones.
constexpr std::uint32_t kConfiguredId = 1415071083;
constexpr std::uint32_t kMonoId = FourCC("!!!0");
constexpr std::uint32_t kMonoStereoId = FourCC("!!!1");

struct TypeInfo {
  std::uint32_t manufacturer = 0;
  std::uint32_t product = 0;
  std::uint32_t type = 0;
};

// The host selects the real-time kind before it lists types.
std::vector<TypeInfo> Types(const PluginCopy& copy) {
  EXPECT_EQ(copy.SelectType(3), 0);
  std::int16_t count = 0;
  EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
  std::vector<TypeInfo> types;
  // Type indexes run from 1 to count inclusive. The record is made anew each time, so a failed
  // query leaves zeros and not the previous type's ids.
  for (std::int32_t index = 1; index <= count; ++index) {
    TypeInfo info;
    EXPECT_EQ(copy.GetEffectTypeInfo(index, &info.manufacturer, &info.product, &info.type), 0);
    types.push_back(info);
  }
  return types;
}

// Keeps the order of registration, so comparing with a list checks the order as well as the ids.
std::vector<std::uint32_t> TypeIds(const PluginCopy& copy) {
  std::vector<std::uint32_t> ids;
  for (const TypeInfo& info : Types(copy)) ids.push_back(info.type);
  return ids;
}

std::int32_t Gestalt(const PluginCopy& copy, std::uint32_t type, std::int32_t selector) {
  // Starts at -1, which none of the tests expects, so an answer that was not written cannot pass
  // for 0.
  std::int32_t answer = -1;
  EXPECT_EQ(copy.GetGroupGestalt(type, selector, &answer), 0);
  return answer;
}

// Keeps repeats and their order, which lets a test count how often the same alert appeared.
std::vector<std::string> AlertTexts() {
  std::vector<std::string> texts;
  for (const auto& shown : win::prompts::History()) {
    EXPECT_EQ(shown.caption, "Alert");
    texts.push_back(shown.text);
  }
  return texts;
}

class TemplateCopy : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the engine.
  void SetUp() override { ASSERT_TRUE(engine_.Load(rtashost::EngineFolder())); }
  // The host closes what it opened before it unloads the copies.
  void TearDown() override {
    // Skips copies a test has closed itself, so that none is closed twice.
    for (std::int32_t copy = 0; copy < static_cast<std::int32_t>(opened_.size()); ++copy)
      if (opened_[static_cast<std::size_t>(copy)]) Close(copy);
  }

  // Loads a copy (the n-th loaded is engine copy n) and opens it through the engine.
  PluginCopy& Open(const std::string& path) {
    // The module must be loaded before the engine opens it. The number passed is the size of
    // opened_ before the new entry is added: 0 for the first copy, 1 for the second.
    PluginCopy& copy = copies_.emplace_back();
    EXPECT_TRUE(copy.Load(path)) << win::LastModuleErrorText();
    EXPECT_EQ(engine_.OpenCopy(static_cast<std::int32_t>(opened_.size())), 0);
    opened_.push_back(true);
    return copy;
  }
  PluginCopy& Open(const std::string& fileName, const TemplateConfig& config) {
    return Open(WriteTemplateCopy(fileName, config));
  }
  // The entry is marked and not erased, because the positions in opened_ are the engine's copy
  // numbers and must not shift.
  void Close(std::int32_t copy) {
    EXPECT_EQ(engine_.CloseCopy(copy), 0);
    opened_[static_cast<std::size_t>(copy)] = false;
  }

  Engine engine_;
  // A deque, since Open hands out references and adding at the end of a deque leaves references to
  // earlier elements valid; a vector could move them. Members are destroyed in reverse order, so
  // the copies go before the engine.
  std::deque<PluginCopy> copies_;
  std::vector<bool> opened_;
};

TEST_F(TemplateCopy, AnyOutputConfigurationRegistersStereoMonoAndMonoToStereo) {
  PluginCopy& copy = Open("VWTestGain.dpm", TemplateConfig{});

  std::string name;
  EXPECT_EQ(copy.GetManufacturerName(31, &name), 0);
  EXPECT_EQ(name, "TestVendor");
  std::vector<TypeInfo> types = Types(copy);
  // Has to be fatal: the loop below uses the same index for the three expected rows.
  ASSERT_EQ(types.size(), 3u);
  const struct {
    std::uint32_t type;
    std::int32_t inputFormat, outputFormat;
    std::int16_t inputs, outputs;
  } rows[] = {{kConfiguredId, 1, 1, 2, 2}, {kMonoId, 0, 0, 1, 1}, {kMonoStereoId, 0, 1, 1, 2}};
  for (std::size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(types[i].manufacturer, FourCC("wTSV"));
    EXPECT_EQ(types[i].product, kConfiguredId);
    EXPECT_EQ(types[i].type, rows[i].type);
    EXPECT_EQ(copy.GetTypeName(rows[i].type, 31, &name), 0);
    EXPECT_EQ(name, "VSTW TestGain");
    SFicPlugInStemFormats formats{};
    EXPECT_EQ(copy.GetStemFormats(rows[i].type, &formats), 0);
    EXPECT_EQ(formats.input, rows[i].inputFormat);
    EXPECT_EQ(formats.output, rows[i].outputFormat);
    std::int16_t channels = 0;
    EXPECT_EQ(copy.GetNumInputChannels(rows[i].type, &channels), 0);
    EXPECT_EQ(channels, rows[i].inputs);
    EXPECT_EQ(copy.GetNumOutputChannels(rows[i].type, &channels), 0);
    EXPECT_EQ(channels, rows[i].outputs);
    // Selector 21 answers the category and 41 the extra meters, the two columns that the table of
    // the next test varies.
    EXPECT_EQ(Gestalt(copy, rows[i].type, 21), 4096);
    EXPECT_EQ(Gestalt(copy, rows[i].type, 14), 1);
    for (std::int32_t selector : {8, 48, 30, 7}) EXPECT_EQ(Gestalt(copy, rows[i].type, selector), 1) << selector;
    EXPECT_EQ(Gestalt(copy, rows[i].type, 41), 0);
  }
  EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(TemplateCopy, FieldsChooseTypesCategoryAndExtraMeters) {
  // The category follows the type field: the synthesizer gives 2048, the effect and the MIDI
  // effect 4096. Three outputs give one extra meter, two or none give none. In the last row no
  // type is registered, so its category and meter columns are not looked at.
  const struct {
    const char* type;
    const char* outputs;
    const char* config;
    std::vector<std::uint32_t> types;
    std::int32_t category;
    std::int32_t extraMeters;
  } rows[] = {
      {"PLUGIN_TYPE:Effect", "NUM_OUTPUTS:2", "OUTPUT_CONFIG:Stereo", {kConfiguredId}, 4096, 0},
      {"PLUGIN_TYPE:Effect", "NUM_OUTPUTS:2", "OUTPUT_CONFIG:Mono", {kMonoId}, 4096, 0},
      {"PLUGIN_TYPE:Effect", "NUM_OUTPUTS:3", "OUTPUT_CONFIG:Any", {kConfiguredId, kMonoId, kMonoStereoId}, 4096, 1},
      {"PLUGIN_TYPE:synthesizer", "NUM_OUTPUTS:2", "OUTPUT_CONFIG:Stereo", {kConfiguredId}, 2048, 0},
      {"PLUGIN_TYPE:MidiEffect", "NUM_OUTPUTS:0", "OUTPUT_CONFIG:Stereo", {kConfiguredId}, 4096, 0},
      // The configuration is compared with regard to case.
      {"PLUGIN_TYPE:Effect", "NUM_OUTPUTS:2", "OUTPUT_CONFIG:any", {}, 0, 0},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.outputs + " " + row.config);
    TemplateConfig config;
    config.type = row.type;
    config.outputs = row.outputs;
    config.config = row.config;
    // Every row's copy stays loaded until TearDown, so each needs a file name of its own.
    PluginCopy& copy = Open("VWRow" + std::to_string(n++) + ".dpm", config);
    EXPECT_EQ(TypeIds(copy), row.types);
    for (std::uint32_t type : row.types) {
      EXPECT_EQ(Gestalt(copy, type, 21), row.category);
      EXPECT_EQ(Gestalt(copy, type, 41), row.extraMeters);
    }
  }
  EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(TemplateCopy, UnpatchedTemplateReportsMissingIdsAndRegistersNoType) {
  // Five equal alerts are expected, one for the manufacturer and four for the types' ids;
  // comparing whole vectors checks the number too.
  PluginCopy& copy = Open(WriteUnpatchedCopy("template.dpm"));
  // Once for the group's manufacturer id, then once for each id the types read.
  EXPECT_EQ(AlertTexts(), std::vector<std::string>(5, "Couldn't determine 4CC ID!"));
  // The calls inside Types still have to succeed: the group exists and answers a count of 0,
  // unlike a closed copy, which answers an error.
  EXPECT_TRUE(Types(copy).empty());
  std::string name;
  // The unpatched vendor text has 55 characters, more than the 31 asked for elsewhere, hence the
  // 63.
  EXPECT_EQ(copy.GetManufacturerName(63, &name), 0);
  EXPECT_EQ(name, "PLUGIN_VENDOR_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED");
}

TEST_F(TemplateCopy, OutputCountWithoutItsKeyIsReportedAndTakenAsTwo) {
  TemplateConfig config;
  // The value stands without its NUM_OUTPUTS key. Had the 8 been used, there would be outputs
  // beyond the main pair and the extra meters checked below would not be 0.
  config.outputs = "8";
  PluginCopy& copy = Open("VWNoKey.dpm", config);
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Couldn't determine number of outputs!"});
  for (std::uint32_t type : TypeIds(copy)) EXPECT_EQ(Gestalt(copy, type, 41), 0);
}

TEST_F(TemplateCopy, FirstOpenCreatesTheGroupAndLastCloseDestroysIt) {
  // Put into copies_ directly and not through Open, so opened_ stays empty and TearDown closes
  // nothing; the test has to balance its own opens and closes.
  PluginCopy& copy = copies_.emplace_back();
  ASSERT_TRUE(copy.Load(WriteTemplateCopy("VWCount.dpm", TemplateConfig{})));
  std::int16_t count = 0;
  // A refused open creates no group, as the next query shows, and does not count: the two accepted
  // opens below are undone by exactly two closes.
  EXPECT_EQ(copy.WinPlugInOpen(72), -1);
  EXPECT_EQ(copy.GetNumProcessTypes(&count), -7003);
  EXPECT_EQ(copy.WinPlugInOpen(73), 0);
  EXPECT_EQ(copy.WinPlugInOpen(73), 0);
  EXPECT_EQ(Types(copy).size(), 3u);
  // Takes the count from two to one, so the types are still there; the next close brings it to
  // zero.
  EXPECT_EQ(copy.WinPlugInClose(), 0);
  EXPECT_EQ(Types(copy).size(), 3u);
  EXPECT_EQ(copy.WinPlugInClose(), 0);
  EXPECT_EQ(copy.GetNumProcessTypes(&count), -7003);
  // A later first open makes a new group.
  EXPECT_EQ(engine_.OpenCopy(0), 0);
  EXPECT_EQ(Types(copy).size(), 3u);
  EXPECT_EQ(engine_.CloseCopy(0), 0);
}

TEST_F(TemplateCopy, CopiesInOneProcessKeepTheirOwnConfiguration) {
  TemplateConfig stereo;
  stereo.config = "OUTPUT_CONFIG:Stereo";
  stereo.vendor = "First";
  TemplateConfig mono;
  mono.config = "OUTPUT_CONFIG:Mono";
  mono.vendor = "Second";
  PluginCopy& first = Open("VWFirst.dpm", stereo);
  PluginCopy& second = Open("VWSecond.dpm", mono);
  EXPECT_EQ(TypeIds(first), std::vector<std::uint32_t>{kConfiguredId});
  EXPECT_EQ(TypeIds(second), std::vector<std::uint32_t>{kMonoId});
  std::string name;
  EXPECT_EQ(first.GetManufacturerName(31, &name), 0);
  EXPECT_EQ(name, "First");
  EXPECT_EQ(second.GetManufacturerName(31, &name), 0);
  EXPECT_EQ(name, "Second");
  // Closes the first copy but leaves its module loaded, so its entry points can still be called
  // and answer that there is no group, while the second copy keeps its own.
  Close(0);
  std::int16_t count = 0;
  EXPECT_EQ(first.GetNumProcessTypes(&count), -7003);
  EXPECT_EQ(TypeIds(second), std::vector<std::uint32_t>{kMonoId});
}

}  // namespace
