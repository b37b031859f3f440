// End to end: Tolvane -auto with the real probe over the test variants and Debian's
// plug-ins, in a staged program folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ConfigTestSupport.h"
#include "PlaceholderConfig.h"
#include "TestPluginTrace.h"
#include "scoped_variable.h"
#include "test_support.h"
#include "win/sync_handles.h"

namespace fs = std::filesystem;

namespace {

class TolvaneRun : public testing::Test {
 protected:
  void SetUp() override {
    programs_ = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
    plugins_ = configtest::MakePluginFolder();
    scan_ = testsupport::WinRoot() + "/scan";
    fs::create_directories(scan_);
  }
  configtest::ProgramResult Tolvane(const std::vector<std::string>& args, int timeoutSeconds = 60,
                                    const std::string& workingFolder = {}) {
    return configtest::RunProgram(programs_ + "/Tolvane", args, timeoutSeconds, workingFolder);
  }
  std::string Field(const std::string& wrapper, std::string_view field) {
    std::string original = testsupport::ReadFile(programs_ + "/template.dpm");
    std::string patched = testsupport::ReadFile(wrapper);
    std::size_t at = original.find(field);
    if (at == std::string::npos || patched.size() != original.size()) return "<none>";
    std::string bytes = patched.substr(at, field.size());
    return bytes.substr(0, bytes.find('\0'));
  }
  std::string programs_, plugins_, scan_;
};

using testsupport::ScopedVariable;

TEST_F(TolvaneRun, WithoutADisplayItsWindowSaysSoAndEnds) {
  struct Case {
    const char* label;
    const char* display;
    const char* driver;  // PELORIN_WINDOW_DRIVER
  };
  // The second display number has no server behind it. No value of the driver variable
  // lets the window run where no one can see it.
  for (const Case& c : {Case{"DISPLAY unset", nullptr, nullptr}, Case{"a display nobody serves", ":9999", nullptr},
                        Case{"a headless driver asked for", nullptr, "headless"}}) {
    SCOPED_TRACE(c.label);
    ScopedVariable display("DISPLAY", c.display);
    ScopedVariable x11Display("PELORIN_X11_DISPLAY", nullptr);
    ScopedVariable driver("PELORIN_WINDOW_DRIVER", c.driver);
    // Only a safety net: the program ends as soon as it finds no display.
    auto result = Tolvane({"-nosplash"}, 120);
    EXPECT_EQ(result.status, 255) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("Tolvane: no display"), std::string::npos) << result.errorOutput;
  }
}

TEST_F(TolvaneRun, UnattendedScanRecordsWrapsAndSurvivesBadPlugIns) {
  for (const char* variant : {"gain", "instrument", "midi_effect", "many_outputs", "no_id", "bad_magic", "null_main",
                              "crash_main", "crash_resume", "hang", "idle_caller"})
    configtest::LinkVariant(scan_, variant);
  testsupport::WriteFile(scan_ + "/x.so", "not a plug-in");
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_}, 120);
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  EXPECT_NE(result.errorOutput.find("Rendaro: -vendor: TestVendor\n"), std::string::npos);
  EXPECT_EQ(result.errorOutput.find("nothing was wrapped"), std::string::npos) << result.errorOutput;

  struct Expected {
    const char* record;
    int valid;
  };
  // The gain variant is made by another vendor than the one asked for.
  for (Expected e :
       {Expected{"TestSynth", 1}, Expected{"TestMidiFx", 1}, Expected{"TestSixOut", 1}, Expected{"TestIdleCaller", 1},
        Expected{"Pelorin Test Gain", 0}, Expected{"no_id", 0}, Expected{"bad_magic", 0}, Expected{"null_main", 0},
        Expected{"crash_main", 0}, Expected{"crash_resume", 0}, Expected{"hang", 0}, Expected{"x", 0}}) {
    CVstPluginInfo record = configtest::LoadRecord(e.record);
    EXPECT_EQ(record.isValidPlugin, e.valid) << e.record;
    EXPECT_FALSE(record.pathOnDisk.empty()) << e.record;
    EXPECT_EQ(fs::exists(plugins_ + "/VW" + std::string(e.record) + ".dpm"), e.valid == 1) << e.record;
  }
  std::string six = plugins_ + "/VWTestSixOut.dpm";
  EXPECT_EQ(Field(six, placeholder::kName), "VSTW TestSixOut");
  EXPECT_EQ(Field(six, placeholder::kPath), scan_ + "/many_outputs.so");
  EXPECT_EQ(Field(six, placeholder::kVendor), "TestVendor");
  EXPECT_EQ(Field(six, placeholder::kNumOutputs), "NUM_OUTPUTS:6");
  EXPECT_EQ(Field(six, placeholder::kPluginId), "PLUGIN_ID:" + std::to_string(CCONST('P', 'g', '1', '6')));
  EXPECT_EQ(Field(six, placeholder::kType), "PLUGIN_TYPE:Effect");
  EXPECT_EQ(Field(six, placeholder::kOutputConfig), "OUTPUT_CONFIG:Stereo");
  EXPECT_EQ(Field(plugins_ + "/VWTestSynth.dpm", placeholder::kType), "PLUGIN_TYPE:Synthesizer");
  EXPECT_EQ(Field(plugins_ + "/VWTestMidiFx.dpm", placeholder::kType), "PLUGIN_TYPE:MidiEffect");
  EXPECT_EQ(testsupport::ReadFile(six).find("PADDED"), std::string::npos);
  std::string companion = testsupport::ReadFile(six + ".rsr");
  EXPECT_EQ(companion.substr(8, 11), std::string("TestSixOut") + '\0');

  std::string log = testsupport::ReadFile(programs_ + "/sondrel.log");
  EXPECT_NE(log.find("Sondrel.exe  -- "), std::string::npos);
  EXPECT_NE(log.find("ERROR: The plug-in DLL failed to load or vst::main() returned null, could not continue.\n"),
            std::string::npos);
  EXPECT_NE(log.find("ERROR: An exception occurred during scanning of the plug-in. Trying to continue anyway.\n"),
            std::string::npos);

  // A second run keeps one record per plug-in (the hung one, already recorded, is left out
  // to spare its time-out).
  std::size_t records = ReadPluginDatabase().size();
  fs::remove(scan_ + "/hang.so");
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_}, 120);
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  EXPECT_EQ(ReadPluginDatabase().size(), records);
  EXPECT_EQ(configtest::LoadRecord("TestSynth").pathOnDisk, scan_ + "/instrument.so");
}

TEST_F(TolvaneRun, DebianPlugInsAreRecordedAndWrapped) {
  int linked = 0;
  for (const char* name : {"3BandEQ-vst.so", "MVerb-vst.so", "Kars-vst.so", "MaFreeverb-vst.so"}) {
    std::string path = std::string("/usr/lib/vst/") + name;
    if (!fs::exists(path)) continue;
    fs::create_symlink(path, scan_ + "/" + name);
    ++linked;
  }
  ASSERT_GT(linked, 0) << "dpf-plugins-vst is not installed (scripts/setup installs it)";
  // A first pass for nobody's vendor records each one invalid with the vendor it gave, and
  // says that it wrapped nothing and which vendors it found...
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:nobody", "-path:" + scan_}, 120);
  ASSERT_EQ(result.status, 254) << result.errorOutput;
  const std::string counts = std::to_string(linked) + " plug-in file" + (linked == 1 ? "" : "s") + " found, " +
                             std::to_string(linked) + " loaded, 0 made by \"nobody\"; vendors found: ";
  EXPECT_NE(result.errorOutput.find("Rendaro: nothing was wrapped: " + counts), std::string::npos)
      << result.errorOutput;
  const std::string firstPass = result.errorOutput;
  std::vector<CVstPluginInfo> records = ReadPluginDatabase();
  ASSERT_EQ(static_cast<int>(records.size()), linked);
  // ...and a run per plug-in for its own vendor records and wraps it.
  for (const CVstPluginInfo& found : records) {
    EXPECT_EQ(found.isValidPlugin, 0) << found.originalName;
    EXPECT_NE(found.vendorName, "(unknown)") << found.originalName;
    EXPECT_NE(firstPass.find("\"" + found.vendorName + "\""), std::string::npos) << found.vendorName;
    result = Tolvane({"-auto", "-nosplash", "-vendor:" + found.vendorName, "-plug:" + found.pathOnDisk});
    EXPECT_EQ(result.status, 0) << found.originalName << " by " << found.vendorName << "\n" << result.errorOutput;
    CVstPluginInfo record = configtest::LoadRecord(found.originalName);
    EXPECT_EQ(record.isValidPlugin, 1) << record.originalName;
    EXPECT_NE(record.uniqueIdentifier, 0) << record.originalName;
    EXPECT_TRUE(fs::exists(plugins_ + "/VW" + record.originalName + ".dpm")) << record.originalName;
  }
  EXPECT_EQ(static_cast<int>(ReadPluginDatabase().size()), linked);
}

TEST_F(TolvaneRun, AnUnattendedRunThatWrapsNothingSaysWhyAndFails) {
  // Two vendors' plug-ins, one that does not load and a file that is no plug-in at all.
  for (const char* variant : {"gain", "instrument", "midi_effect", "no_id"}) configtest::LinkVariant(scan_, variant);
  testsupport::WriteFile(scan_ + "/x.so", "not a plug-in");
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> said;  // each on standard error
  } cases[] = {
      {{"-vendor:nobody", "-path:" + scan_},
       {"Rendaro: nothing was wrapped: 5 plug-in files found, 3 loaded, 0 made by \"nobody\"; vendors found: ",
        "\"TestVendor\"", "\"Pelorin Testbed\""}},
      {{"-path:" + scan_},
       {"Rendaro: nothing was wrapped: 5 plug-in files found, 3 loaded, 0 made by \"\" (no -vendor: given); "
        "vendors found: "}},
      {{"-vendor:TestVendor", "-path:" + scan_ + "/empty"},
       {"Rendaro: nothing was wrapped: 0 plug-in files found, 0 loaded, 0 made by \"TestVendor\"; no vendors "
        "found\n"}},
      {{"-vendor:TestVendor", "-plug:" + scan_ + "/gain.so"},
       {"Rendaro: nothing was wrapped: 1 plug-in file found, 1 loaded, 0 made by \"TestVendor\"; vendors found: "
        "\"Pelorin Testbed\"\n"}},
  };
  fs::create_directories(scan_ + "/empty");
  for (const Case& c : cases) {
    std::vector<std::string> args{"-auto", "-nosplash"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(args.back());
    auto result = Tolvane(args, 120);
    EXPECT_EQ(result.status, 254) << result.errorOutput;
    for (const std::string& said : c.said)
      EXPECT_NE(result.errorOutput.find(said), std::string::npos) << said << "\n" << result.errorOutput;
  }
  for (const auto& entry : fs::directory_iterator(plugins_))
    EXPECT_FALSE(entry.path().filename().string().starts_with("VW")) << entry.path();
}

TEST_F(TolvaneRun, SinglePlugRunsAndTheirExitStatus) {
  configtest::LinkVariant(scan_, "instrument");
  configtest::LinkVariant(scan_, "crash_resume");
  std::string trace = testsupport::WinRoot() + "/trace.txt";
  setenv(kTestTraceVariable, trace.c_str(), 1);
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-plug:" + scan_ + "/instrument.so"});
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  // Both libraries start silently: every class record the start-up asks for exists.
  EXPECT_EQ(result.errorOutput.find("failed to initialize"), std::string::npos) << result.errorOutput;
  // "-nostream": the plug-in is never switched on.
  EXPECT_EQ(testsupport::ReadFile(trace).find("\n12 "), std::string::npos);
  // Without the processing test a plug-in that crashes there is valid.
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-plug:" + scan_ + "/crash_resume.so"});
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  unsetenv(kTestTraceVariable);
  result = Tolvane({"-auto", "-nosplash", "-vendor:Acme", "-plug:" + scan_ + "/instrument.so"});
  EXPECT_EQ(result.status, 254);
  testsupport::WriteFile(scan_ + "/readme.txt", "x");
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-plug:" + scan_ + "/readme.txt"});
  EXPECT_EQ(result.status, 254);
}

TEST_F(TolvaneRun, PlugInPathsRelativeToTheCurrentFolderAreRecordedWhole) {
  configtest::LinkVariant(scan_, "instrument");
  const std::string wrapper = plugins_ + "/VWTestSynth.dpm";
  // A bare name is not looked for along the library path, and no relative path reaches
  // the record or the wrapper, where another program would resolve it from elsewhere.
  for (const char* option : {"-plug:instrument.so", "-path:.", "-path:../scan"}) {
    configtest::LoadRecord("TestSynth").Remove();
    fs::remove(wrapper);
    auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", option}, 60, scan_);
    EXPECT_EQ(result.status, 0) << option << "\n" << result.errorOutput;
    CVstPluginInfo record = configtest::LoadRecord("TestSynth");
    EXPECT_EQ(record.isValidPlugin, 1) << option;
    EXPECT_TRUE(record.pathOnDisk.starts_with('/')) << option << ": " << record.pathOnDisk;
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(record.pathOnDisk, scan_ + "/instrument.so", error))
        << option << ": " << record.pathOnDisk;
    EXPECT_EQ(Field(wrapper, placeholder::kPath), record.pathOnDisk) << option;
  }
}

TEST_F(TolvaneRun, RefusesAnArgumentThatWouldSwallowTheNext) {
  configtest::LinkVariant(scan_, "instrument");
  auto result = Tolvane({"-path:" + scan_ + "\\", "-auto", "-nosplash", "-vendor:TestVendor"});
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.errorOutput.find("Tolvane: The argument \"-path:" + scan_ + "\\\" ends in a backslash"),
            std::string::npos)
      << result.errorOutput;
  EXPECT_TRUE(ReadPluginDatabase().empty());
}

TEST_F(TolvaneRun, RefusesAMissingPlugInFolderAndASecondCopy) {
  configtest::LinkVariant(scan_, "instrument");
  setenv("CommonProgramFiles", (testsupport::WinRoot() + "/missing").c_str(), 1);
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  unsetenv("CommonProgramFiles");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.errorOutput.find("The Velmar Plug-Ins folder [Program Files\\Common Files\\Velmar\\DAE\\Plug-Ins] "
                                    "does not exist or could not be written to."),
            std::string::npos)
      << result.errorOutput;
  EXPECT_TRUE(ReadPluginDatabase().empty());

  // While one copy holds the name, another ends at once with 0 and does nothing.
  win::HANDLE held = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  ASSERT_NE(held, nullptr);
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(ReadPluginDatabase().empty());
  win::CloseHandle(held);
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadPluginDatabase().size(), 1u);
}

}  // namespace
