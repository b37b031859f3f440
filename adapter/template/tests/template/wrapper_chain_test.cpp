// From scan to host: Tolvane wraps test plug-ins with the built template, and the testbed
// RTAS host loads the wrappers it wrote, several in one process.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "ConfigTestSupport.h"
#include "RtasHostDriver.h"
#include "TestPluginTrace.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Runs the whole chain once and then checks each wrapper against a table row. Tolvane gets a
// program folder holding the template pair and a scan folder of three variants, and must exit with
// 0 before the engine is loaded. Each wrapper is then loaded, opened and questioned while the
// earlier ones stay open, so state shared between copies in one process would show up as a wrong
// name, id or category.
TEST(WrapperChain, TolvaneWritesWrappersTheHostLoads) {
  std::string programs = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
  for (const char* file : {"template.dpm", "template.dpm.rsr"})
    fs::copy_file(testsupport::BinDir() + "/" + file, programs + "/" + file, fs::copy_options::overwrite_existing);
  std::string plugins = configtest::MakePluginFolder();
  std::string scan = testsupport::WinRoot() + "/scan";
  for (const char* variant : {"instrument", "midi_effect", "many_outputs"}) configtest::LinkVariant(scan, variant);
  auto result =
      configtest::RunProgram(programs + "/Tolvane", {"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan}, 120);
  ASSERT_EQ(result.status, 0) << result.errorOutput;

  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  // CCONST packs four characters into one integer, first character highest: 'PgIn' becomes
  // 0x5067496E.
  const struct {
    const char* name;
    std::uint32_t id;
    std::int32_t category;
    std::int32_t extraMeters;
  } rows[] = {
      {"TestSynth", static_cast<std::uint32_t>(CCONST('P', 'g', 'I', 'n')), 2048, 0},
      {"TestMidiFx", static_cast<std::uint32_t>(CCONST('P', 'g', 'M', 'x')), 4096, 0},
      {"TestSixOut", static_cast<std::uint32_t>(CCONST('P', 'g', '1', '6')), 4096, 1},
  };
  // A deque keeps its elements in place as it grows, so copies already opened in the engine never
  // move.
  std::deque<rtashost::PluginCopy> copies;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string wrapper = plugins + "/VW" + std::string(row.name) + ".dpm";
    std::string companion = testsupport::ReadFile(wrapper + ".rsr");
    EXPECT_EQ(companion.substr(0, 4), "ZRSR");
    // The name starts at byte 8 and ends in a zero: for TestSynth, ten bytes are compared, nine
    // letters and the terminator.
    EXPECT_EQ(companion.substr(8, std::string(row.name).size() + 1), std::string(row.name) + '\0');

    rtashost::PluginCopy& copy = copies.emplace_back();
    ASSERT_TRUE(copy.Load(wrapper)) << win::LastModuleErrorText();
    // Copy numbers count from 0 in load order, so the newest copy is size minus one.
    ASSERT_EQ(engine.OpenCopy(static_cast<std::int32_t>(copies.size()) - 1), 0);
    std::string vendor;
    EXPECT_EQ(copy.GetManufacturerName(31, &vendor), 0);
    EXPECT_EQ(vendor, "TestVendor");
    ASSERT_EQ(copy.SelectType(3), 0);
    std::int16_t count = 0;
    ASSERT_EQ(copy.GetNumProcessTypes(&count), 0);
    // Neither plug-in can take mono: the stereo type alone, under the plug-in's own id.
    ASSERT_EQ(count, 1);
    std::uint32_t manufacturer = 0, product = 0, type = 0;
    EXPECT_EQ(copy.GetEffectTypeInfo(1, &manufacturer, &product, &type), 0);
    EXPECT_EQ(type, row.id);
    EXPECT_EQ(product, row.id);
    std::string name;
    EXPECT_EQ(copy.GetTypeName(type, 31, &name), 0);
    EXPECT_EQ(name, "VSTW " + std::string(row.name));
    std::int32_t answer = 0;
    // Selector 21 is checked against the category and 41 against the extra meters: 4096 and 1 for
    // TestSixOut.
    EXPECT_EQ(copy.GetGroupGestalt(type, 21, &answer), 0);
    EXPECT_EQ(answer, row.category);
    EXPECT_EQ(copy.GetGroupGestalt(type, 41, &answer), 0);
    EXPECT_EQ(answer, row.extraMeters);
  }
  // Closing waits until after the loop, so that all three copies are open together by the last
  // row.
  for (std::int32_t copy = 0; copy < static_cast<std::int32_t>(copies.size()); ++copy)
    EXPECT_EQ(engine.CloseCopy(copy), 0);
}
