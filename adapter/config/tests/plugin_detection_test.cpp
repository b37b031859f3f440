// Detection runs over a stand-in probe: candidates, naming, the database and wrapping.
#include "PluginDetection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "FindFiles.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class Lines : public DetectionListener {
 public:
  void AddMessage(const std::string& line) override { lines.push_back(line); }
  void CandidateDone(bool) override { ++done; }
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
  int done = 0;
};

class Detection : public testing::Test {
 protected:
  void SetUp() override {
    programs_ = configtest::StageProgramFolder({"fake_probe"});
    fs::rename(programs_ + "/fake_probe", programs_ + "/Sondrel");
    OverrideProgramFolder(programs_);
    plugins_ = configtest::MakePluginFolder();
    scan_ = testsupport::WinRoot() + "/scan";
    fs::create_directories(scan_);
    setenv("FAKE_PROBE_UID", "77", 1);
  }
  void TearDown() override {
    OverrideProgramFolder("");
    for (const char* name : {"FAKE_PROBE_UID", "FAKE_PROBE_NAME", "FAKE_PROBE_VENDOR"}) unsetenv(name);
  }
  void Touch(const std::string& name) { testsupport::WriteFile(scan_ + "/" + name, "x"); }

  std::string programs_, plugins_, scan_;
};

TEST_F(Detection, CandidatesAreSoFilesOnceEachIgnoringCase) {
  fs::create_directories(scan_ + "/sub");
  for (const char* name : {"a.so", "B.SO", "c.so.bak", "d.vst", "sub/e.So"}) Touch(name);
  RunOptions options;
  options.unattended = true;
  options.vendor = "FakeVendor";
  Lines lines;
  PluginDetection run(options, &lines);
  run.SearchPaths() = {scan_, scan_};
  run.DetectPlugins(1);
  EXPECT_TRUE(lines.Has("Beginning detection of VST plug-ins."));
  EXPECT_TRUE(lines.Has("Preparing to scan 3 candidate plug-ins."));
  EXPECT_TRUE(lines.Has("Detection completed."));
  EXPECT_EQ(lines.done, 3);
  EXPECT_EQ(run.Database().size(), 3u);
}

TEST_F(Detection, InteractiveRunsNameRecordsUniquelyAndSkipKnownPlugIns) {
  for (const char* name : {"one.so", "two.so", "three.so", "ultra.so"}) Touch(name);
  RunOptions options;
  options.scanFolder = scan_;
  {
    setenv("FAKE_PROBE_NAME", "Reverb", 1);
    Lines lines;
    PluginDetection run(options, &lines);
    fs::remove(scan_ + "/ultra.so");
    run.DetectPlugins(1);
    std::vector<std::string> names;
    for (const auto& record : run.Database()) names.push_back(record.originalName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Reverb", "Reverb_", "Reverb__"}));
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(plugins_ + "/VW" + name + ".dpm")) << name;
  }
  {
    setenv("FAKE_PROBE_NAME", "kovrel ultra", 1);
    Touch("ultra.so");
    Lines lines;
    PluginDetection run(options, &lines);
    run.LoadDatabase();
    run.DetectPlugins(1);
    int known = 0;
    for (const std::string& line : lines.lines) known += line.find("is already in the database.") != std::string::npos;
    EXPECT_EQ(known, 3);
    EXPECT_EQ(lines.lines.size(), 7u);
    CVstPluginInfo ultra = configtest::LoadRecord("kovrel ultra");
    EXPECT_EQ(ultra.isValidPlugin, 1);
    EXPECT_EQ(ultra.doWrapping, 0);
    EXPECT_FALSE(fs::exists(plugins_ + "/VWkovrel ultra.dpm"));
  }
}

TEST_F(Detection, UnattendedRunsCheckTheVendorAndKeepOneRecordPerPlugIn) {
  Touch("one.so");
  Touch("two.so");
  setenv("FAKE_PROBE_NAME", "Same", 1);
  RunOptions options;
  options.unattended = true;
  options.scanFolder = scan_;
  options.vendor = "A Vendor With A Long Name 1234";
  // The probe stores a long vendor cut to 22 characters.
  setenv("FAKE_PROBE_VENDOR", "A Vendor With A Long N", 1);
  for (int run = 0; run < 2; ++run) {
    PluginDetection detection(options);
    detection.LoadDatabase();
    detection.DetectPlugins(1);
  }
  // Two plug-ins with one name keep two records, and a second run reuses them.
  std::vector<CVstPluginInfo> database = ReadPluginDatabase();
  ASSERT_EQ(database.size(), 2u);
  EXPECT_TRUE(fs::exists(plugins_ + "/VWSame.dpm"));
  EXPECT_TRUE(fs::exists(plugins_ + "/VWSame_.dpm"));
  EXPECT_NE(configtest::LoadRecord("Same").pathOnDisk, configtest::LoadRecord("Same_").pathOnDisk);

  Lines lines;
  options.vendor = "Other";
  PluginDetection other(options, &lines);
  other.LoadDatabase();
  other.DetectPlugins(1);
  EXPECT_TRUE(lines.Has("[ 1 / 2 ] Same (by A Vendor With A Long N) could not be wrapped, as it is invalid, "
                        "failed to load, or not made by Other.") ||
              lines.Has("[ 2 / 2 ] Same (by A Vendor With A Long N) could not be wrapped, as it is invalid, "
                        "failed to load, or not made by Other."));
  EXPECT_EQ(configtest::LoadRecord("Same").isValidPlugin, 0);
}

TEST_F(Detection, SinglePlugRunsSetTheExitCode) {
  Touch("one.so");
  Touch("readme.txt");
  struct Case {
    std::string file;
    std::string vendor;
    const char* uid;
    int exitCode;
  };
  for (const Case& c :
       {Case{scan_ + "/one.so", "FakeVendor", "77", 0}, Case{scan_ + "/readme.txt", "FakeVendor", "77", -2},
        Case{scan_ + "/one.so", "Acme", "77", -2}, Case{scan_ + "/one.so", "FakeVendor", "0", -2}}) {
    setenv("FAKE_PROBE_UID", c.uid, 1);
    RunOptions options;
    options.unattended = true;
    options.singleFile = c.file;
    options.vendor = c.vendor;
    Lines lines;
    PluginDetection run(options, &lines);
    run.DetectPlugins(1);
    EXPECT_EQ(options.exitCode, c.exitCode) << c.file << " " << c.vendor << " " << c.uid;
  }
}

TEST_F(Detection, InvalidRecordsAreNamedFromTheirFile) {
  Touch("My.Plug.so");
  setenv("FAKE_PROBE_UID", "0", 1);
  RunOptions options;
  options.scanFolder = scan_;
  Lines lines;
  PluginDetection run(options, &lines);
  run.DetectPlugins(1);
  CVstPluginInfo record = configtest::LoadRecord("My.Plug");
  EXPECT_EQ(record.isValidPlugin, 0);
  EXPECT_EQ(record.friendlyName, "My.Plug");
  EXPECT_EQ(record.pathOnDisk, scan_ + "/My.Plug.so");
  EXPECT_TRUE(
      lines.Has("[ 1 / 1 ] My.Plug could not be wrapped.         Please consult the VST wrapper's manual "
                "for possible reasons."));
  EXPECT_FALSE(fs::exists(plugins_ + "/VWMy.Plug.dpm"));
  EXPECT_EQ(PluginDetection::NameFromFile("/a/" + std::string(70, 'n') + ".so"), std::string(62, 'n'));
}

TEST_F(Detection, SearchPathDefaultsAndSaving) {
  WriteSettingString(kVstKey, "VSTPluginsPath", "/opt/vst");
  RunOptions options;
  PluginDetection detection(options);
  detection.LoadSearchPaths();
  EXPECT_EQ(detection.SearchPaths(), (std::vector<std::string>{programs_ + "/Vstplugins", "/opt/vst"}));
  detection.SearchPaths() = {"/only"};
  detection.SaveSearchPaths();
  PluginDetection again(options);
  again.LoadSearchPaths();
  EXPECT_EQ(again.SearchPaths(), (std::vector<std::string>{"/only"}));

  DeleteSetting(kSearchPathsKey, "SearchPath_0");
  DeleteSetting(kVstKey, "VSTPluginsPath");
  PluginDetection fresh(options);
  fresh.LoadSearchPaths();
  std::string written;
  ReadSettingString(kVstKey, "VSTPluginsPath", &written);
  EXPECT_EQ(written, programs_ + "/Vstplugins");
  EXPECT_EQ(fresh.SearchPaths().size(), 1u);
}

TEST_F(Detection, AFirstStartSearchesThePlugInFoldersOfTheLinuxConvention) {
  // Nothing stored: the registry answers with the folders of $VST_PATH that exist.
  const std::string root = testsupport::WinRoot();
  for (const char* folder : {"/vst-a", "/vst-b"}) fs::create_directories(root + folder);
  setenv("VST_PATH", (root + "/vst-a:" + root + "/vst-b").c_str(), 1);
  RunOptions options;
  PluginDetection detection(options);
  detection.LoadSearchPaths();
  EXPECT_EQ(detection.SearchPaths(),
            (std::vector<std::string>{programs_ + "/Vstplugins", root + "/vst-a", root + "/vst-b"}));
  std::string stored = "none";
  ReadSettingString(kSearchPathsKey, "SearchPath_2", &stored);
  EXPECT_EQ(stored, root + "/vst-b");
  // The answer is not written back: a later change of $VST_PATH still counts.
  EXPECT_TRUE(ListStringSettings(kVstKey).empty());
}

}  // namespace
