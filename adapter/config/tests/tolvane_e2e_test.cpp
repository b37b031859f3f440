// End to end: Tolvane -auto with the real probe over the test variants and Debian's
// plug-ins, in a staged program folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "CommandLine.h"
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
    EXPECT_EQ(result.status, kExitCannotRun) << result.errorOutput;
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
  // A run that went well has no errors: standard error holds the options it took, no more.
  EXPECT_EQ(result.errorOutput, "Tolvane: -vendor: TestVendor\nTolvane: -path: " + scan_ + "\n");
  // Progress, plug-in by plug-in, and what was wrapped: the run's result, on standard output.
  EXPECT_NE(result.output.find("Tolvane: Preparing to scan 12 candidate plug-ins.\n"), std::string::npos);
  EXPECT_NE(result.output.find("Tolvane: [ 12 / 12 ] Probing file: "), std::string::npos);
  EXPECT_NE(result.output.find("Tolvane: wrapped 4 plug-ins of 12 files into " + plugins_ + ": "), std::string::npos)
      << result.output;
  for (const char* name : {"TestSynth", "TestMidiFx", "TestSixOut", "TestIdleCaller"})
    EXPECT_NE(result.output.find("VW" + std::string(name) + ".dpm"), std::string::npos) << name;
  // One name for the program in all its lines.
  for (const char* other : {"Rendaro:", "Alert:"})
    EXPECT_EQ((result.output + result.errorOutput).find(other), std::string::npos) << result.output;

  struct Expected {
    const char* record;
    int valid;  // -1: not recorded
  };
  // The gain variant is made by another vendor than the one asked for, and x.so is no
  // plug-in: neither is recorded.
  for (Expected e :
       {Expected{"TestSynth", 1}, Expected{"TestMidiFx", 1}, Expected{"TestSixOut", 1}, Expected{"TestIdleCaller", 1},
        Expected{"Pelorin Test Gain", -1}, Expected{"no_id", 0}, Expected{"bad_magic", 0}, Expected{"null_main", 0},
        Expected{"crash_main", 0}, Expected{"crash_resume", 0}, Expected{"hang", 0}, Expected{"x", -1}}) {
    if (e.valid < 0) {
      EXPECT_FALSE(configtest::HasValue(std::string(e.record) + ".originalName")) << e.record;
      continue;
    }
    CVstPluginInfo record = configtest::LoadRecord(e.record);
    EXPECT_EQ(record.isValidPlugin, e.valid) << e.record;
    EXPECT_EQ(record.doWrapping, e.valid) << e.record;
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

  std::string log = testsupport::ReadFile(configtest::ProbeLogPath());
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

// The quoted names after "vendors found: " in a report line.
std::vector<std::string> VendorsFound(const std::string& report) {
  std::vector<std::string> vendors;
  std::size_t at = report.find("vendors found: ");
  if (at == std::string::npos) return vendors;
  const std::size_t end = report.find('\n', at);
  for (at = report.find('"', at); at < end; at = report.find('"', at)) {
    const std::size_t close = report.find('"', at + 1);
    if (close == std::string::npos || close > end) break;
    vendors.push_back(report.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return vendors;
}

// Every valid record that asks for wrapping has both wrapper files, and every wrapper in
// the plug-in folder belongs to such a record whose plug-in is on disk.
void ExpectDatabaseAgreesWithDisk(const std::string& plugins) {
  std::set<std::string> wrapped;
  for (const CVstPluginInfo& record : ReadPluginDatabase()) {
    const std::string wrapper = plugins + "/VW" + record.originalName + ".dpm";
    const bool wanted = record.isValidPlugin && record.doWrapping;
    EXPECT_EQ(fs::exists(wrapper), wanted) << record.originalName;
    EXPECT_EQ(fs::exists(wrapper + ".rsr"), wanted) << record.originalName;
    EXPECT_FALSE(!record.isValidPlugin && record.doWrapping) << record.originalName << ": Wrap Yes but invalid";
    if (wanted) {
      EXPECT_TRUE(fs::exists(record.pathOnDisk)) << record.originalName;
      wrapped.insert("VW" + record.originalName + ".dpm");
    }
  }
  for (const auto& entry : fs::directory_iterator(plugins)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("VW") && name.ends_with(".dpm")) {
      EXPECT_TRUE(wrapped.count(name)) << name;
    }
  }
}

TEST_F(TolvaneRun, RunsForDifferentVendorsKeepTheDatabaseInAgreementWithTheDisk) {
  int linked = 0;
  for (const char* name : {"3BandEQ-vst.so", "MVerb-vst.so", "Kars-vst.so", "MaFreeverb-vst.so"}) {
    std::string path = std::string("/usr/lib/vst/") + name;
    if (!fs::exists(path)) continue;
    fs::create_symlink(path, scan_ + "/" + name);
    ++linked;
  }
  ASSERT_EQ(linked, 4) << "dpf-plugins-vst is not installed (scripts/setup installs it)";
  // An ordinary library beside them is no plug-in.
  fs::create_symlink("/usr/lib/x86_64-linux-gnu/libz.so.1", scan_ + "/libz.so");
  // A run for nobody's vendor records nothing, wraps nothing and names the vendors it met.
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:nobody", "-path:" + scan_}, 120);
  ASSERT_EQ(result.status, kExitNothingWrapped) << result.errorOutput;
  EXPECT_NE(result.errorOutput.find("Tolvane: nothing was wrapped: 5 plug-in files found, 4 loaded, 0 made by "
                                    "\"nobody\"; vendors found: "),
            std::string::npos)
      << result.errorOutput;
  EXPECT_TRUE(ReadPluginDatabase().empty());
  const std::vector<std::string> vendors = VendorsFound(result.errorOutput);
  ASSERT_GE(vendors.size(), 2u) << result.errorOutput;
  // One run per vendor, one after another: each wraps its own and leaves the others'.
  std::set<std::string> wrappedSoFar;
  for (const std::string& vendor : vendors) {
    SCOPED_TRACE(vendor);
    result = Tolvane({"-auto", "-nosplash", "-vendor:" + vendor, "-path:" + scan_}, 120);
    EXPECT_EQ(result.status, kExitDone) << result.errorOutput;
    EXPECT_NE(result.output.find("libz.so is not a VST plug-in; passed over."), std::string::npos);
    for (const CVstPluginInfo& record : ReadPluginDatabase()) {
      EXPECT_EQ(record.isValidPlugin, 1) << record.originalName;
      wrappedSoFar.insert(record.originalName);
    }
    for (const std::string& name : wrappedSoFar) EXPECT_TRUE(fs::exists(plugins_ + "/VW" + name + ".dpm")) << name;
    ExpectDatabaseAgreesWithDisk(plugins_);
  }
  EXPECT_EQ(static_cast<int>(ReadPluginDatabase().size()), linked);
  EXPECT_FALSE(configtest::HasValue("libz.originalName"));
}

TEST_F(TolvaneRun, AnUnattendedRunThatWrapsNothingSaysWhyAndFails) {
  // Two vendors' plug-ins, one that does not load and a file that is no plug-in at all.
  for (const char* variant : {"gain", "instrument", "midi_effect", "no_id"}) configtest::LinkVariant(scan_, variant);
  testsupport::WriteFile(scan_ + "/x.so", "not a plug-in");
  fs::create_directories(scan_ + "/empty");
  struct Case {
    std::vector<std::string> options;
    int status;
    std::vector<std::string> said;  // each on standard error
  } cases[] = {
      {{"-vendor:nobody", "-path:" + scan_},
       kExitNothingWrapped,
       {"Tolvane: nothing was wrapped: 5 plug-in files found, 3 loaded, 0 made by \"nobody\"; vendors found: ",
        "\"TestVendor\"", "\"Pelorin Testbed\""}},
      {{"-path:" + scan_}, kExitUsage, {"Tolvane: -auto needs -vendor:NAME"}},
      {{"-vendor:TestVendor", "-path:" + scan_ + "/empty"},
       kExitNothingWrapped,
       {"Tolvane: nothing was wrapped: 0 plug-in files found, 0 loaded, 0 made by \"TestVendor\"; no vendors "
        "found\n"}},
      {{"-vendor:TestVendor", "-plug:" + scan_ + "/gain.so"},
       kExitNothingWrapped,
       {"Tolvane: nothing was wrapped: 1 plug-in file found, 1 loaded, 0 made by \"TestVendor\"; vendors found: "
        "\"Pelorin Testbed\"\n"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-auto", "-nosplash"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(args.back());
    auto result = Tolvane(args, 120);
    EXPECT_EQ(result.status, c.status) << result.errorOutput;
    for (const std::string& said : c.said) {
      EXPECT_NE(result.errorOutput.find(said), std::string::npos) << said << "\n" << result.errorOutput;
      EXPECT_EQ(result.output.find(said), std::string::npos) << said << "\n" << result.output;
    }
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
  EXPECT_EQ(result.status, kExitNothingWrapped);
  testsupport::WriteFile(scan_ + "/readme.txt", "x");
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-plug:" + scan_ + "/readme.txt"});
  EXPECT_EQ(result.status, kExitNothingWrapped);
}

// A file in a scanned folder whose headers claim symbol and string tables of 512 MB each
// (sparse: a few kilobytes on disk) is examined under a memory limit the claims exceed
// together: the probe reads the tables in pieces, finds no entry point among their
// symbols (all zero) and ends by itself.
TEST_F(TolvaneRun, TablesAFileClaimsAreNotTakenIntoMemoryWhole) {
  constexpr std::uint64_t kClaim = 512ull << 20;
  const std::string file = scan_ + "/claims.so";
  configtest::CraftedElf elf;
  elf.symbolBytes = elf.stringBytes = kClaim;
  elf.fileSize = kClaim + (1 << 20);
  ASSERT_TRUE(configtest::WriteCraftedElf(file, elf));
  std::vector<std::string> args{"-auto", "-nosplash", "-vendor:TestVendor", "-plug:" + file};
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves more address space than any such limit allows: it refuses a
  // single allocation over 256 MB instead.
  const char* present = std::getenv("ASAN_OPTIONS");
  ScopedVariable limit("ASAN_OPTIONS", (std::string(present ? present : "") + ":max_allocation_size_mb=256").c_str());
  auto result = Tolvane(args);
#else
  args.insert(args.begin(), {"--as=734003200", "--", programs_ + "/Tolvane"});
  auto result = configtest::RunProgram("/usr/bin/prlimit", args, 60);
#endif
  EXPECT_EQ(result.status, kExitNothingWrapped) << result.errorOutput;
  for (const char* abort : {"bad_alloc", "AddressSanitizer", "terminate"})
    EXPECT_EQ(result.errorOutput.find(abort), std::string::npos) << result.errorOutput;
  const std::string log = testsupport::ReadFile(configtest::ProbeLogPath());
  EXPECT_NE(log.find("ERROR: Not a VST plug-in: it has neither"), std::string::npos) << log;
  EXPECT_NE(log.find("<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n"), std::string::npos) << log;
  fs::remove(file);
}

// A build without the probe or the template: the run says once which file is missing and
// where it was looked for, examines nothing, and ends with status 3.
TEST_F(TolvaneRun, AMissingProbeOrTemplateIsSaidOnceAndEndsTheRun) {
  for (const char* variant : {"gain", "instrument", "midi_effect"}) configtest::LinkVariant(scan_, variant);
  for (const char* missing : {"Sondrel", "template.dpm"}) {
    SCOPED_TRACE(missing);
    fs::rename(programs_ + "/" + missing, programs_ + "/away");
    auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
    EXPECT_EQ(result.status, kExitCannotRun) << result.errorOutput;
    const std::string said = std::string(missing) + " in " + programs_ + ", where it is installed beside Tolvane";
    const std::size_t at = result.errorOutput.find(said);
    EXPECT_NE(at, std::string::npos) << result.errorOutput;
    EXPECT_EQ(result.errorOutput.find(said, at + 1), std::string::npos) << "said once: " << result.errorOutput;
    EXPECT_EQ(result.errorOutput.find("Couldn't run"), std::string::npos) << result.errorOutput;
    EXPECT_EQ(result.output.find("Probing file"), std::string::npos) << result.output;
    fs::rename(programs_ + "/away", programs_ + "/" + missing);
  }
}

// A probe another user could have put beside Tolvane is not started: the run says why.
TEST_F(TolvaneRun, AProbeOfAnotherUserIsNotRun) {
  configtest::LinkVariant(scan_, "gain");
  uid_t other = 54321;
  while (getpwuid(other)) ++other;
  ASSERT_EQ(chown((programs_ + "/Sondrel").c_str(), other, getgid()), 0);
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  EXPECT_EQ(result.status, kExitCannotRun) << result.errorOutput;
  EXPECT_NE(result.errorOutput.find("Won't run the VST probe helper application Sondrel in " + programs_ +
                                    ", where it is installed beside Tolvane: " + programs_ +
                                    "/Sondrel belongs to user " + std::to_string(other)),
            std::string::npos)
      << result.errorOutput;
  EXPECT_EQ(result.output.find("Probing file"), std::string::npos) << result.output;
  EXPECT_EQ(testsupport::ReadFile(configtest::ProbeLogPath()), "");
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
  EXPECT_EQ(result.status, kExitUsage);
  EXPECT_NE(result.errorOutput.find("Tolvane: The argument \"-path:" + scan_ + "\\\" ends in a backslash"),
            std::string::npos)
      << result.errorOutput;
  EXPECT_TRUE(ReadPluginDatabase().empty());
}

TEST_F(TolvaneRun, MakesAMissingPlugInFolderOrNamesItWhereItCannot) {
  configtest::LinkVariant(scan_, "instrument");
  const std::string root = testsupport::WinRoot();
  // Missing: made, and the run wraps into it.
  setenv("CommonProgramFiles", (root + "/fresh").c_str(), 1);
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  EXPECT_EQ(result.status, kExitDone) << result.errorOutput;
  EXPECT_TRUE(fs::exists(root + "/fresh/Velmar/DAE/Plug-Ins/VWTestSynth.dpm")) << result.errorOutput;
  // Below a file it cannot be made: the message gives the folder as it lies on disk, and why.
  testsupport::WriteFile(root + "/file", "x");
  setenv("CommonProgramFiles", (root + "/file/sub").c_str(), 1);
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  unsetenv("CommonProgramFiles");
  EXPECT_EQ(result.status, kExitCannotRun);
  EXPECT_NE(result.errorOutput.find("Tolvane: The Velmar Plug-Ins folder [" + root +
                                    "/file/sub/Velmar/DAE/Plug-Ins] does not exist or could not be written to (Not a "
                                    "directory).\nPlease make sure the plug-ins folder exists"),
            std::string::npos)
      << result.errorOutput;
}

TEST_F(TolvaneRun, ASecondCopySaysSoAndDoesNothing) {
  configtest::LinkVariant(scan_, "instrument");
  // While one copy holds the name, another ends at once and does nothing.
  win::HANDLE held = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  ASSERT_NE(held, nullptr);
  auto result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  EXPECT_EQ(result.status, kExitCannotRun);
  EXPECT_NE(result.errorOutput.find("Tolvane: another copy of Tolvane is running"), std::string::npos)
      << result.errorOutput;
  EXPECT_TRUE(ReadPluginDatabase().empty());
  win::CloseHandle(held);
  result = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_});
  EXPECT_EQ(result.status, kExitDone);
  EXPECT_EQ(ReadPluginDatabase().size(), 1u);
}

TEST_F(TolvaneRun, FromAnEmptyHomeToAWrapper) {
  configtest::LinkVariant(scan_, "instrument");
  // A person's first run: no machine-state folder, no plug-in folder, nothing set.
  const std::string home = testsupport::WinRoot() + "/home";
  fs::create_directories(home);
  ScopedVariable homeVariable("HOME", home.c_str());
  ScopedVariable root("WIN_ROOT", nullptr);
  ScopedVariable data("XDG_DATA_HOME", nullptr);
  ScopedVariable common("CommonProgramFiles", nullptr);
  ScopedVariable program("ProgramFiles", nullptr);
  auto result = Tolvane({"--auto", "--nosplash", "--vendor", "TestVendor", "--plug=" + scan_ + "/instrument.so"});
  EXPECT_EQ(result.status, kExitDone) << result.errorOutput;
  const std::string folder = home + "/.local/share/pelorin/winroot/Program Files/Common Files/Velmar/DAE/Plug-Ins";
  EXPECT_TRUE(fs::exists(folder + "/VWTestSynth.dpm")) << result.errorOutput;
  EXPECT_TRUE(fs::exists(folder + "/VWTestSynth.dpm.rsr"));
  EXPECT_NE(result.output.find("Tolvane: wrapped 1 plug-in of 1 file into " + folder + ": VWTestSynth.dpm"),
            std::string::npos)
      << result.output;
  // The help names the same folder, and needs no display.
  ScopedVariable display("DISPLAY", nullptr);
  result = Tolvane({"--help"});
  EXPECT_EQ(result.status, kExitDone);
  EXPECT_NE(result.output.find("Wrappers go to: " + folder + "\n"), std::string::npos) << result.output;
}

// How often the probe ran: each run writes its start line to its log.
int ProbeRuns() {
  const std::string log = testsupport::ReadFile(configtest::ProbeLogPath());
  int runs = 0;
  for (std::size_t at = log.find("Sondrel.exe  -- "); at != std::string::npos;
       at = log.find("Sondrel.exe  -- ", at + 1))
    ++runs;
  return runs;
}

// An installer runs Tolvane -auto on every install: on a machine with many plug-ins each
// run probed every one again. A second run probes none that has not changed and comes to
// the same wrappers; a changed file is probed, and so is one named with -plug:.
TEST_F(TolvaneRun, ASecondRunProbesOnlyTheFilesThatChanged) {
  for (const char* variant : {"gain", "instrument", "midi_effect", "no_id"}) configtest::LinkVariant(scan_, variant);
  testsupport::WriteFile(scan_ + "/x.so", "not a plug-in");
  const std::vector<std::string> args{"-auto", "-nosplash", "-vendor:TestVendor", "-path:" + scan_};
  const auto first = Tolvane(args, 120);
  ASSERT_EQ(first.status, kExitDone) << first.errorOutput;
  ASSERT_EQ(ProbeRuns(), 5);
  std::vector<std::string> wrappers;
  for (const auto& entry : fs::directory_iterator(plugins_)) wrappers.push_back(entry.path().filename().string());
  std::sort(wrappers.begin(), wrappers.end());

  const auto second = Tolvane(args, 120);
  EXPECT_EQ(second.status, kExitDone) << second.errorOutput;
  EXPECT_EQ(ProbeRuns(), 5) << second.output;
  EXPECT_EQ(second.output.find("Probing file"), std::string::npos) << second.output;
  for (const char* file : {"gain.so", "instrument.so", "midi_effect.so", "no_id.so", "x.so"})
    EXPECT_NE(second.output.find(scan_ + "/" + file + " has not changed since it was examined: not probed again.\n"),
              std::string::npos)
        << file << "\n"
        << second.output;
  EXPECT_NE(second.output.find("x.so is not a VST plug-in; passed over."), std::string::npos);
  const auto lastLine = [](const std::string& text) { return text.substr(text.rfind('\n', text.size() - 2) + 1); };
  EXPECT_EQ(lastLine(second.output), lastLine(first.output));
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(plugins_)) after.push_back(entry.path().filename().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, wrappers);

  // The link now leads to another plug-in: that file is examined again, the others not.
  fs::remove(scan_ + "/gain.so");
  configtest::LinkVariant(scan_, "many_outputs", "gain.so");
  const auto third = Tolvane(args, 120);
  EXPECT_EQ(third.status, kExitDone) << third.errorOutput;
  EXPECT_EQ(ProbeRuns(), 6);
  EXPECT_NE(third.output.find("Probing file: " + scan_ + "/gain.so.\n"), std::string::npos) << third.output;
  EXPECT_NE(third.output.find("VWTestSixOut.dpm"), std::string::npos) << third.output;
  const auto named = Tolvane({"-auto", "-nosplash", "-vendor:TestVendor", "-plug:" + scan_ + "/instrument.so"});
  EXPECT_EQ(named.status, kExitDone) << named.errorOutput;
  EXPECT_EQ(ProbeRuns(), 7);
}

// The streaming plug-ins give their vendor as "Oramel Research, Inc."; their editor, and a
// person, write "Oramel Research". A name that matches no plug-in is answered with the
// vendors there were.
TEST_F(TolvaneRun, TheVendorIsTakenAsAPersonWritesIt) {
  for (const char* file : {"QuorvinFX.so", "QuorvinInstrument.so", "libQuorvinClientLib.so.1"})
    fs::create_symlink(testsupport::BinDir() + "/" + file, scan_ + "/" + file);
  struct Case {
    const char* vendor;
    int status;
  };
  for (const Case& c : {Case{"Oramel Research", kExitDone}, Case{"oramel research, inc", kExitDone},
                        Case{"Oramel", kExitNothingWrapped}}) {
    SCOPED_TRACE(c.vendor);
    const auto result = Tolvane({"-auto", "-nosplash", std::string("-vendor:") + c.vendor, "-path:" + scan_}, 120);
    EXPECT_EQ(result.status, c.status) << result.errorOutput;
    if (c.status == kExitDone) {
      EXPECT_NE(result.output.find("Tolvane: wrapped 2 plug-ins of 2 files into " + plugins_), std::string::npos)
          << result.output;
    } else {
      EXPECT_NE(result.errorOutput.find("Tolvane: nothing was wrapped: 2 plug-in files found, 2 loaded, 0 made by "
                                        "\"Oramel\"; vendors found: \"Oramel Research, Inc.\"\n"),
                std::string::npos)
          << result.errorOutput;
    }
  }
}

// Reading the help is no run: nothing is made, not even the machine-state folder.
TEST_F(TolvaneRun, TheHelpMakesNothing) {
  const std::string home = testsupport::WinRoot() + "/home";
  const std::string unmade = testsupport::WinRoot() + "/unmade";
  fs::create_directories(home);
  ScopedVariable homeVariable("HOME", home.c_str());
  ScopedVariable data("XDG_DATA_HOME", nullptr);
  ScopedVariable common("CommonProgramFiles", nullptr);
  ScopedVariable program("ProgramFiles", nullptr);
  ScopedVariable display("DISPLAY", nullptr);
  struct Case {
    std::string root;  // the machine-state folder given to Tolvane; empty: none
    std::string folder;
  };
  for (const Case& c : {Case{"", home + "/.local/share/pelorin/winroot"}, Case{unmade, unmade}}) {
    SCOPED_TRACE(c.folder);
    for (const char* help : {"--help", "-h"}) {
      // The test's own machine-state folder stays its own: only Tolvane's changes.
      const auto result = configtest::RunProgram("/usr/bin/env",
                                                 {c.root.empty() ? "--unset=WIN_ROOT" : "WIN_ROOT=" + c.root,
                                                  programs_ + "/Tolvane", "-auto", "-vendor:A", help},
                                                 60);
      EXPECT_EQ(result.status, kExitDone) << result.errorOutput;
      EXPECT_NE(result.output.find("Wrappers go to: " + c.folder + "/Program Files/Common Files/Velmar/DAE/Plug-Ins\n"),
                std::string::npos)
          << result.output;
      EXPECT_TRUE(fs::is_empty(home)) << fs::directory_iterator(home)->path();
      EXPECT_FALSE(fs::exists(unmade));
    }
  }
}

TEST_F(TolvaneRun, HelpAndBadInputFollowTheProgramsConvention) {
  ScopedVariable display("DISPLAY", nullptr);
  testsupport::WriteFile(scan_ + "/x.so", "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;  // on standard output for 0, else on standard error
  };
  const Case cases[] = {
      {{"--help"}, kExitDone, "Usage: Tolvane [-nosplash] [-path:FOLDER | -plug:FILE]"},
      {{"-h"}, kExitDone, "-vendor:NAME        with -auto, wrap only plug-ins whose vendor is NAME"},
      {{"-?"}, kExitDone, "-nosplash           start without the splash picture"},
      {{"-help"}, kExitDone, "Exit status: 0 done"},
      {{"--bogus"}, kExitUsage, "Tolvane: unknown argument \"--bogus\" (Tolvane --help lists the options)"},
      {{"-auto", "-vendor:A", "stray"}, kExitUsage, "Tolvane: unknown argument \"stray\""},
      {{"-auto"}, kExitUsage, "Tolvane: -auto needs -vendor:NAME"},
      {{"--auto", "--vendor"}, kExitUsage, "Tolvane: --vendor needs a value"},
      {{"-auto", "-vendor:"}, kExitUsage, "Tolvane: -vendor: needs a value"},
      {{"-auto", "-vendor:A", "-path:" + scan_ + "/none"}, kExitUsage, "-path: \"" + scan_ + "/none\" is not a folder"},
      {{"-auto", "-vendor:A", "-plug:" + scan_}, kExitUsage, "-plug: \"" + scan_ + "\" is not a file"},
      {{"-auto", "-vendor:A", "-plug:" + scan_ + "/x.so"}, kExitNothingWrapped, "Tolvane: nothing was wrapped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
    auto result = Tolvane(c.args);
    EXPECT_EQ(result.status, c.status) << result.errorOutput;
    EXPECT_GE(result.status, 0);
    EXPECT_LT(result.status, 128);
    const std::string& said = c.status == kExitDone ? result.output : result.errorOutput;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_TRUE(ReadPluginDatabase().empty());
}

}  // namespace
