// What the probe found in a file is taken again only while neither the file nor the probe
// has changed, and only for a probe run the same way.
#include "ProbeFindings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "ProbeRunner.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "test_support.h"
#include "win/process.h"

namespace fs = std::filesystem;

namespace {

// Stages two plain text files, one standing for the probe and one for the plug-in. No probe is
// started here: the tests hand findings and exit codes to Remember themselves and ask Recall for
// them, so only the state of the two files matters.
class ProbeFindingsTest : public testing::Test {
 protected:
  void SetUp() override {
    programs_ = testsupport::WinRoot() + "/programs";
    fs::create_directories(programs_);
    testsupport::WriteFile(programs_ + "/Sondrel", "probe");
    OverrideProgramFolder(programs_);
    plugIn_ = testsupport::WinRoot() + "/delay.so";
    testsupport::WriteFile(plugIn_, "plug-in");
  }
  void TearDown() override { OverrideProgramFolder(""); }

  // Builds an equal record on each call, so a test can compare what it read with a fresh one.
  // friendlyName holds a backslash followed by the letter n as well as a real line end: a store
  // that escaped the one but not the other would mix them up on reading.
  static CVstPluginInfo Findings() {
    CVstPluginInfo found;
    found.isValidPlugin = 1;
    found.pathOnDisk = "/plug-ins/delay.so";
    found.originalName = "Delay";
    // Texts hold whatever the plug-in said, line ends and backslashes too.
    found.friendlyName = "Delay\\nTwo\nlines";
    found.vendorName = "Acme, Inc.";
    found.isSynth = 1;
    found.numOutputs = 6;
    // Negative, so that the sign has to survive being kept and read back.
    found.uniqueIdentifier = -1234567;
    found.canMono = 1;
    return found;
  }
  // Changes the time alone, leaving text and size as they were. Three whole seconds still show
  // where file times are kept only to the second.
  static void MoveTimeOf(const std::string& path) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(3));
  }

  std::string programs_, plugIn_;
};

TEST_F(ProbeFindingsTest, AnUnchangedFileGivesItsFindingsBackWhole) {
  ProbeFindings::Remember(plugIn_, false, 0, Findings());
  // Neither call of Remember below passes -5, so a 0 or 17 found here later must come from Recall.
  int exitCode = -5;
  CVstPluginInfo read;
  ASSERT_TRUE(ProbeFindings::Recall(plugIn_, false, &exitCode, &read));
  EXPECT_EQ(exitCode, 0);
  const CVstPluginInfo kept = Findings();
  // Goes through the record's own field tables, so a field added to them is compared here too,
  // though only with its default until Findings sets it.
  for (const auto& field : CVstPluginInfo::kNumberFields)
    EXPECT_EQ(read.*field.member, kept.*field.member) << field.name;
  for (const auto& field : CVstPluginInfo::kTextFields) EXPECT_EQ(read.*field.member, kept.*field.member) << field.name;
  // A probe that ended the file's examination on its own, whatever it answered, counts.
  ProbeFindings::Remember(plugIn_, false, 17, CVstPluginInfo());
  // read still holds the valid findings of the first Recall, so the 0 expected for isValidPlugin
  // also shows that the newer findings replaced the older ones.
  ASSERT_TRUE(ProbeFindings::Recall(plugIn_, false, &exitCode, &read));
  EXPECT_EQ(exitCode, 17);
  EXPECT_EQ(read.isValidPlugin, 0);
}

TEST_F(ProbeFindingsTest, AChangeOfTheFileTheProbeOrTheWayItRanGivesNone) {
  // noStreamAsked goes to Recall only; Remember is given false in each case, so true makes the two
  // differ.
  struct Case {
    const char* what;
    std::function<void(const std::string& plugIn, const std::string& probe)> change;
    bool noStreamAsked;
  };
  const Case cases[] = {
      {"nothing changed", [](const std::string&, const std::string&) {}, false},
      {"the file touched", [](const std::string& plugIn, const std::string&) { MoveTimeOf(plugIn); }, false},
      {"the file grown",
       [](const std::string& plugIn, const std::string&) { testsupport::WriteFile(plugIn, "plug-in, version 2"); },
       false},
      {"the file replaced by another",
       [](const std::string& plugIn, const std::string&) {
         // Same path and same seven characters as before, so neither name, size nor text tells the
         // new file from the old one.
         testsupport::WriteFile(plugIn + ".new", "plug-in");
         fs::rename(plugIn + ".new", plugIn);
       },
       false},
      {"the file gone", [](const std::string& plugIn, const std::string&) { fs::remove(plugIn); }, false},
      {"the probe replaced",
       [](const std::string&, const std::string& probe) {
         // The new probe stays for the following case, which still works because Remember runs
         // again before each change.
         testsupport::WriteFile(probe + ".new", "probe, version 2");
         fs::rename(probe + ".new", probe);
       },
       false},
      {"the probe run with -nostream", [](const std::string&, const std::string&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Brings the plug-in back to its first text, also after a case that grew or removed it.
    testsupport::WriteFile(plugIn_, "plug-in");
    ProbeFindings::Remember(plugIn_, false, 0, Findings());
    c.change(plugIn_, programs_ + "/Sondrel");
    int exitCode = -5;
    CVstPluginInfo read;
    // The expected result hangs on this text, so rewording the first case's name means rewording
    // it here.
    const bool unchanged = std::string(c.what) == "nothing changed";
    EXPECT_EQ(ProbeFindings::Recall(plugIn_, c.noStreamAsked, &exitCode, &read), unchanged);
    EXPECT_EQ(exitCode, unchanged ? 0 : -5) << "untouched when there is nothing to give";
  }
}

// The findings passed in are valid ones, which leaves the exit code as the reason for keeping
// nothing.
TEST_F(ProbeFindingsTest, AProbeThatNeverRanNeverEndedOrTimedOutFoundNothingToKeep) {
  // A probe killed at its time-out may only have met a busy machine: the next run tries again.
  for (int exitCode : {-1, static_cast<int>(win::STILL_ACTIVE), kProbeKilledExitCode}) {
    SCOPED_TRACE(exitCode);
    ProbeFindings::Remember(plugIn_, false, exitCode, Findings());
    int read = 0;
    CVstPluginInfo findings;
    EXPECT_FALSE(ProbeFindings::Recall(plugIn_, false, &read, &findings));
  }
}

TEST_F(ProbeFindingsTest, AKeptValueThatIsDamagedGivesNone) {
  // Kept with true, so the calls of Recall below must ask with true as well; otherwise they would
  // fail for the way the probe ran and not for the damage.
  ProbeFindings::Remember(plugIn_, true, 0, Findings());
  std::string kept;
  ReadSettingString(kProbedFilesKey, plugIn_.c_str(), &kept);
  ASSERT_FALSE(kept.empty());
  struct Case {
    const char* what;
    std::string value;
  };
  // The kept text has a line for each field: name, blank, value. Searching for the name with its
  // blank and then for the next line end therefore marks off one whole field to replace or drop.
  const Case cases[] = {
      {"cut short", kept.substr(0, kept.size() - 5)},
      {"a number that is none", kept.substr(0, kept.find("numOutputs ")) + "numOutputs six\n" +
                                    kept.substr(kept.find('\n', kept.find("numOutputs ")) + 1)},
      {"a field missing", kept.substr(0, kept.find("canMono ")) + kept.substr(kept.find('\n', kept.find("canMono ")) + 1)},
      {"an escape that is none", kept.substr(0, kept.find("vendorName ")) + "vendorName Acme\\q\n"},
      {"another file's", [&] {
         // Only the text inside the value names another file; it is still stored under the path of
         // plugIn_.
         std::string other = kept;
         other.replace(other.find("delay.so"), 8, "chorus.so");
         return other;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettingString(kProbedFilesKey, plugIn_.c_str(), c.value);
    int exitCode = 0;
    CVstPluginInfo read;
    EXPECT_FALSE(ProbeFindings::Recall(plugIn_, true, &exitCode, &read));
  }
  // The undamaged text, written back the same way, is accepted again, so the refusals above came
  // from the damage.
  WriteSettingString(kProbedFilesKey, plugIn_.c_str(), kept);
  int exitCode = 0;
  CVstPluginInfo read;
  EXPECT_TRUE(ProbeFindings::Recall(plugIn_, true, &exitCode, &read));
}

}  // namespace
