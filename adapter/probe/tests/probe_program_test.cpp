// Sondrel run as a child on the test variants, with a bounded wait: exit codes, the
// exchange record and the log.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CVstPluginInfo.h"
#include "ConfigTestSupport.h"
#include "EntryPointCheck.h"
#include "ProbeLog.h"
#include "ProbeLogFolder.h"
#include "ProbeRoutine.h"
#include "SettingsRegistry.h"
#include "TestPluginTrace.h"
#include "scoped_variable.h"
#include "test_support.h"

namespace {

// Runs a staged copy of Sondrel as a child process and judges it by its exit status, its standard
// error, the exchange record and its log. A test plants values in the settings database, Run
// writes the plug-in's path there and starts the child, then Exchange and Log read back what that
// run left. The database, the log and the environment are shared between test and child, so stale
// values must be overwritten or removed before a run for its results to count. The tests without
// this fixture call the name, ownership and entry-point functions directly, with made-up input.
class Probe : public testing::Test {
 protected:
  void SetUp() override { programs_ = configtest::StageProgramFolder({"Sondrel"}); }

  // Runs the probe on `path`; a probe that does not end by itself fails the test.
  int Run(const std::string& path, bool noStream = false) {
    // The path travels through the database and not on the command line, where the probe would
    // refuse it as an unknown argument. It must be written before the child starts.
    WriteSettingString(kDatabaseKey, "__Temp_Plugin__.pathOnDisk", path);
    // The switch is spelled "-NoStream" on purpose: the probe compares this option without regard
    // to case, while its other options must match exactly.
    auto result = configtest::RunProgram(
        programs_ + "/Sondrel", noStream ? std::vector<std::string>{"-NoStream"} : std::vector<std::string>{}, 60);
    // A status of -1 stands for a child that had to be stopped. As an EXPECT it lets the function
    // go on, so the error output is still kept and the caller still gets a status.
    EXPECT_NE(result.status, -1) << "the probe did not end by itself: " << result.errorOutput;
    lastErrors_ = result.errorOutput;
    return result.status;
  }
  // Loaded afresh at each call: a record taken before a run does not show what that run wrote.
  CVstPluginInfo Exchange() {
    CVstPluginInfo record;
    record.Load(true);
    return record;
  }
  std::string Log() { return testsupport::ReadFile(configtest::ProbeLogPath()); }

  std::string programs_;
  // Overwritten by each Run, so it must be looked at before the next one.
  std::string lastErrors_;  // the last run's standard error
};

TEST_F(Probe, ExaminesAValidPlugIn) {
  // A value planted in a field the probe has no findings for; finding 42 again after the run shows
  // that the probe writes single values and does not reset the whole record.
  WriteSettingDword(kDatabaseKey, "__Temp_Plugin__.vendorVersion", 42);
  std::string trace = testsupport::WinRoot() + "/trace.txt";
  // Set in the test's own environment for the child to inherit, and taken out again right after
  // the run so that later children do not trace into this file.
  setenv(kTestTraceVariable, trace.c_str(), 1);
  EXPECT_EQ(Run(configtest::VariantPath("accumulating")), 0);
  unsetenv(kTestTraceVariable);
  CVstPluginInfo record = Exchange();
  EXPECT_EQ(record.isValidPlugin, 1);
  EXPECT_EQ(record.originalName, "TestAccumulate");
  EXPECT_EQ(record.friendlyName, "TestAccumulate");
  EXPECT_EQ(record.vendorName, "TestVendor");
  EXPECT_EQ(record.pathOnDisk, configtest::VariantPath("accumulating"));
  // CCONST packs the four characters into one 32-bit number, the first one highest: 'P' 0x50, 'g'
  // 0x67, 'A' 0x41 and 'c' 0x63 give 0x50674163.
  EXPECT_EQ(record.uniqueIdentifier, CCONST('P', 'g', 'A', 'c'));
  EXPECT_EQ(record.canMono, 1);
  EXPECT_EQ(record.numInputs, 2);
  EXPECT_EQ(record.numOutputs, 2);
  EXPECT_EQ(record.vendorVersion, 42);  // never written by the probe
  std::string log = Log();
  // rfind with position 0 can match only at the very start, so this is a "begins with" check. It
  // needs a log that no earlier run has written to, since the probe appends.
  EXPECT_EQ(log.rfind("\n>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\nSondrel.exe  -- ", 0), 0u) << log;
  for (const char* line :
       {"Plug-in loaded OK, beginning analysis\n", "NumInputs: 2\nNumOutputs: 2\n", "Friendly name: TestAccumulate\n",
        "  Starting audio stream\n", "Properties:-\nuniqueId: ", "Plug-in scanned OK; probe terminated normally.\n",
        "<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Switched on and off once.
  std::string calls = testsupport::ReadFile(trace);
  // 12 is effMainsChanged, the VST 2 opcode that switches processing; the 1 after it means on, the
  // 0 in the next check means off.
  EXPECT_NE(calls.find("12 1 1\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("12 0 0\n"), std::string::npos) << calls;
}

TEST_F(Probe, NoStreamSkipsTheProcessingTest) {
  std::string trace = testsupport::WinRoot() + "/trace.txt";
  setenv(kTestTraceVariable, trace.c_str(), 1);
  // This variant ends the probe with 16 when its processing is switched on, as the next test
  // shows. An exit status of 0 here therefore means the switch was really left out.
  EXPECT_EQ(Run(configtest::VariantPath("crash_resume"), true), 0);
  unsetenv(kTestTraceVariable);
  EXPECT_EQ(Exchange().isValidPlugin, 1);
  // The newline in front ties the match to the start of a line, so a number such as 112 is not
  // taken for opcode 12.
  EXPECT_EQ(testsupport::ReadFile(trace).find("\n12 "), std::string::npos);
  EXPECT_EQ(Log().find("Starting audio stream"), std::string::npos);
}

// Two ways to fail share exit status 16: a plug-in that is refused quietly (null_main, bad_magic)
// and one that faults while it loads or is scanned. The log line and the message on standard error
// tell them apart.
TEST_F(Probe, PlugInsThatFailOrCrashLeaveAnInvalidRecord) {
  struct Case {
    std::string path;
    const char* errorLine;
    const char* said;  // on standard error
  };
  for (const Case& c :
       {Case{configtest::VariantPath("null_main"), "ERROR: The plug-in DLL failed to load", "did not load"},
        Case{configtest::VariantPath("bad_magic"), "ERROR: The plug-in DLL failed to load", "did not load"},
        Case{configtest::VariantPath("crash_main"), "ERROR: An exception occurred during loading of the plug-in.",
             "Sondrel: the plug-in failed while it was examined: An exception occurred during loading"},
        Case{configtest::VariantPath("crash_resume"), "ERROR: An exception occurred during scanning of the plug-in.",
             "Sondrel: the plug-in failed while it was examined: An exception occurred during scanning"}}) {
    // Planted as valid, with an old vendor, so that the 0 and "(unknown)" found below must come
    // from this run. The probe writes both before it touches the plug-in, which is why they hold
    // even when the plug-in crashes.
    WriteSettingDword(kDatabaseKey, "__Temp_Plugin__.isValidPlugin", 1);
    WriteSettingString(kDatabaseKey, "__Temp_Plugin__.vendorName", "Old");
    // The probe appends to its log. Without this the lines of the case before could satisfy the
    // checks of this one.
    std::filesystem::remove(configtest::ProbeLogPath());
    EXPECT_EQ(Run(c.path), 16) << c.path;
    EXPECT_NE(lastErrors_.find(c.said), std::string::npos) << lastErrors_;
    CVstPluginInfo record = Exchange();
    EXPECT_EQ(record.isValidPlugin, 0) << c.path;
    EXPECT_EQ(record.vendorName, "(unknown)") << c.path;
    std::string log = Log();
    EXPECT_NE(log.find(c.errorLine), std::string::npos) << c.path << "\n" << log;
    // The closing line has to be there for the crashing variants too: the log is finished before
    // the process ends with 16.
    EXPECT_NE(log.find("<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n"), std::string::npos) << c.path;
  }
}

// Status 17 keeps "no plug-in at all" apart from 16, "did not load". One file is no shared object,
// the other is a proper one that lacks the entry points, so the two reasons differ.
TEST_F(Probe, FilesThatAreNoPlugInsAreNotLoaded) {
  const std::string root = testsupport::WinRoot();
  testsupport::WriteFile(root + "/x.so", "text");
  // An ordinary library of the system: loads, but has no VST entry point.
  const std::string library = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  // Stops the test here, because a missing library would otherwise fail below for a reason that
  // has nothing to do with entry points.
  ASSERT_TRUE(std::filesystem::exists(library)) << "zlib is part of every Debian system";
  struct Case {
    std::string path;
    const char* said;
  };
  for (const Case& c : {Case{root + "/x.so", "is not a VST plug-in: it is not a shared object"},
                        Case{library, "is not a VST plug-in: it has neither the VSTPluginMain nor the main entry"}}) {
    // Set to valid again for each file, so that the 0 afterwards shows the record is made invalid
    // even though the file is not loaded.
    WriteSettingDword(kDatabaseKey, "__Temp_Plugin__.isValidPlugin", 1);
    EXPECT_EQ(Run(c.path), 17) << c.path;
    EXPECT_NE(lastErrors_.find("Sondrel: " + c.path + " " + c.said), std::string::npos) << lastErrors_;
    EXPECT_EQ(Exchange().isValidPlugin, 0) << c.path;
    EXPECT_NE(Log().find("ERROR: Not a VST plug-in"), std::string::npos) << c.path;
  }
}

TEST_F(Probe, HelpAndBadArgumentsFollowTheProgramsConvention) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // on standard output for 0, else on standard error
  };
  // The row with "-nostream" and "x" shows that a good option does not excuse a bad one after it.
  // The last row passes the argument check and fails only later, for want of a plug-in, hence 16
  // and not 2.
  const Case cases[] = {
      {{"--help"}, 0, "usage: Sondrel [-nostream]"},
      {{"-h"}, 0, "-nostream   do not switch the plug-in's processing on and off"},
      {{"-?"}, 0, "Exit status: 0 the plug-in was examined"},
      {{"--bogus"}, 2, "Sondrel: unknown argument \"--bogus\" (Sondrel --help lists the options)"},
      {{"-nostream", "x"}, 2, "Sondrel: unknown argument \"x\""},
      {{}, 16, "Sondrel: no plug-in to examine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    // Written before each run so that the row without arguments does not examine a path left in
    // the record.
    WriteSettingString(kDatabaseKey, "__Temp_Plugin__.pathOnDisk", "");
    // Started directly, as Run would write a path into the record and can pass no option but the
    // one for the stream.
    const auto result = configtest::RunProgram(programs_ + "/Sondrel", c.args, 60);
    EXPECT_EQ(result.status, c.status) << result.errorOutput;
    const std::string& said = c.status == 0 ? result.output : result.errorOutput;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// The log goes to the person's state folder, made for them alone, never beside the
// program (installed, that is a folder of the system's), and --help says where.
TEST_F(Probe, KeepsItsLogInThePersonsStateFolder) {
  namespace fs = std::filesystem;
  const std::string root = testsupport::WinRoot();
  struct Case {
    const char* name;
    const char* state;  // XDG_STATE_HOME below the root, or null for none
    bool relative;      // given as a relative path, which does not count
    const char* made;   // the log's folder below the root
  };
  // The relative row expects the same folder as the row with no variable: a relative
  // XDG_STATE_HOME is ignored, as the XDG base directory rules ask, and the default below HOME is
  // used.
  const Case cases[] = {
      {"the state folder named", "named-state", false, "named-state/pelorin"},
      {"no state folder named", nullptr, false, "home/.local/state/pelorin"},
      {"a relative state folder", "relative-state", true, "home/.local/state/pelorin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rows expect their log below home, so it is emptied each time; otherwise the folder made
    // for one row would already be there when the next checks that --help makes none.
    fs::remove_all(root + "/home");
    fs::create_directories(root + "/home");
    const std::string state = c.state ? (c.relative ? std::string(c.state) : root + "/" + c.state) : std::string();
    const testsupport::ScopedVariable home("HOME", (root + "/home").c_str());
    const testsupport::ScopedVariable stateHome("XDG_STATE_HOME", c.state ? state.c_str() : nullptr);
    const std::string folder = root + "/" + c.made;
    // Has to come before the examining run, which does create the folder. --help prints the path
    // and returns before the log is opened.
    const auto help = configtest::RunProgram(programs_ + "/Sondrel", {"--help"}, 60);
    EXPECT_NE(help.output.find("\n  " + folder + "/sondrel.log\n"), std::string::npos) << help.output;
    EXPECT_FALSE(fs::exists(folder)) << "--help made it";
    EXPECT_EQ(Run(configtest::VariantPath("accumulating")), 0);
    EXPECT_NE(testsupport::ReadFile(folder + "/sondrel.log").find("Plug-in scanned OK"), std::string::npos);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    if (!c.state || c.relative) {
      // Home was empty, so the probe had to make .local on the way to the log's folder. The
      // folders in between must be closed to others as well, not just the last one.
      EXPECT_EQ(fs::status(root + "/home/.local").permissions(), fs::perms::owner_all);
    }
    EXPECT_FALSE(fs::exists(programs_ + "/sondrel.log"));
    // Had the relative value been used, it would have been resolved against the working folder.
    EXPECT_FALSE(fs::exists("relative-state")) << "made in the working folder";
  }
}

// A link planted where the log goes is not followed: what it points at stays as it was,
// and the probe still examines the plug-in.
TEST_F(Probe, DoesNotWriteThroughALinkAtItsLogsPlace) {
  namespace fs = std::filesystem;
  const std::string target = testsupport::WinRoot() + "/elsewhere";
  testsupport::WriteFile(target, "kept\n");
  fs::create_directories(fs::path(configtest::ProbeLogPath()).parent_path());
  fs::create_symlink(target, configtest::ProbeLogPath());
  EXPECT_EQ(Run(configtest::VariantPath("accumulating")), 0);
  EXPECT_EQ(Exchange().isValidPlugin, 1);
  EXPECT_EQ(testsupport::ReadFile(target), "kept\n");
  // The link itself must survive too: the probe neither writes through it nor replaces it with a
  // log of its own.
  EXPECT_TRUE(fs::is_symlink(configtest::ProbeLogPath()));
}

// A state folder others can write (a shared home, a studio's shared account), in which
// the log's folder or the log was put there first: the probe keeps no log there, says so
// on standard error, and examines the plug-in all the same, without waiting on anything
// put in the log's place. Another user's folder and file need root to make; without it
// those rows skip, and the owner comparison is shown by ProbeLogChecks below.
TEST_F(Probe, KeepsNoLogWhereTheFolderOrTheLogIsNotThePersonsOwn) {
  namespace fs = std::filesystem;
  enum class Put {
    kNothing,
    kFolderOfAnother,
    kFolderOpenToAll,
    kFolderReadByAll,
    kLinkAsFolder,
    kPipeAsFolder,
    kPipeAsLog,
    kUnreadPipeAsLog,
    kLinkAsLog,
    kLogOfAnother
  };
  struct Case {
    const char* name;
    Put put;
    const char* said;  // after "Sondrel: keeping no log: " and the place, or null: the log is kept
  };
  // The first row is the control. It shows that a state folder others can write is accepted as
  // such, and that what counts is the log's own folder and file within it.
  const Case cases[] = {
      {"nothing there yet", Put::kNothing, nullptr},
      {"another user's folder", Put::kFolderOfAnother, "belongs to user"},
      {"the person's folder open to all", Put::kFolderOpenToAll, "is open to others (mode 0777, not 0700)"},
      {"the person's folder readable by all", Put::kFolderReadByAll, "is open to others (mode 0755, not 0700)"},
      {"a link to a folder of the person's", Put::kLinkAsFolder, "is a link"},
      {"a pipe at the folder's name", Put::kPipeAsFolder, "is not a folder"},
      {"a pipe at the log's name, held open for reading", Put::kPipeAsLog, "is not a regular file"},
      {"a pipe at the log's name that nobody reads", Put::kUnreadPipeAsLog, "is not a regular file"},
      {"a link at the log's name", Put::kLinkAsLog, "is a link"},
      {"another user's log", Put::kLogOfAnother, "belongs to user"},
  };
  const std::string shared = testsupport::WinRoot() + "/shared-state";
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Giving a file to another user takes root. The row's name is collected and the loop goes on,
    // so the remaining rows still run.
    if ((c.put == Put::kFolderOfAnother || c.put == Put::kLogOfAnother) && geteuid() != 0) {
      skipped += std::string(skipped.empty() ? "" : ", ") + c.name;
      continue;
    }
    fs::remove_all(shared);
    fs::create_directories(shared);
    // 01777 is the mode of a shared folder like /tmp: anyone may add entries, but the sticky bit
    // lets people remove only their own. chmod is used because the umask would trim a mode given
    // at creation.
    chmod(shared.c_str(), 01777);
    const std::string folder = shared + "/pelorin";
    const std::string log = folder + "/sondrel.log";
    int reader = -1;
    switch (c.put) {
      case Put::kNothing:
        break;
      case Put::kFolderOfAnother:
        fs::create_directory(folder);
        // Mode and owner are both wrong in this row, and the message expected is the one about the
        // owner: that is looked at before the mode.
        chmod(folder.c_str(), 0777);
        ASSERT_EQ(chown(folder.c_str(), 54321, 54321), 0);
        break;
      case Put::kFolderOpenToAll:
        fs::create_directory(folder);
        chmod(folder.c_str(), 0777);
        break;
      case Put::kFolderReadByAll:
        fs::create_directory(folder);
        chmod(folder.c_str(), 0755);
        break;
      case Put::kLinkAsFolder:
        fs::create_directory(shared + "/elsewhere");
        // The target would pass as the person's own private folder, which leaves the link as the
        // only thing to object to.
        chmod((shared + "/elsewhere").c_str(), 0700);
        fs::create_directory_symlink(shared + "/elsewhere", folder);
        break;
      case Put::kPipeAsFolder:
        ASSERT_EQ(mkfifo(folder.c_str(), 0666), 0);
        break;
      case Put::kPipeAsLog:
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
        ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
        // O_NONBLOCK lets this open return although nobody writes yet. With a reader in place a
        // write to the pipe would succeed, so only the probe's look at the file type keeps it from
        // writing.
        reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        break;
      case Put::kUnreadPipeAsLog:
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
        // Opening a pipe for writing normally waits until someone reads it. A probe that did so
        // would hang, and the bounded wait in Run would report it.
        ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
        break;
      case Put::kLinkAsLog:
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
        testsupport::WriteFile(shared + "/elsewhere", "kept\n");
        fs::create_symlink(shared + "/elsewhere", log);
        break;
      case Put::kLogOfAnother:
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
        testsupport::WriteFile(log, "theirs\n");
        ASSERT_EQ(chown(log.c_str(), 54321, 54321), 0);
        break;
    }
    const testsupport::ScopedVariable stateHome("XDG_STATE_HOME", shared.c_str());
    EXPECT_EQ(Run(configtest::VariantPath("accumulating")), 0);
    EXPECT_EQ(Exchange().isValidPlugin, 1);
    if (!c.said) {
      EXPECT_NE(testsupport::ReadFile(log).find("Plug-in scanned OK"), std::string::npos);
      EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
      EXPECT_EQ(lastErrors_.find("keeping no log"), std::string::npos) << lastErrors_;
      continue;
    }
    // Matches only as far as the shared folder, because the place named after it is the log's
    // folder in some rows and the log itself in others.
    EXPECT_NE(lastErrors_.find("Sondrel: keeping no log: " + std::string(shared)), std::string::npos) << lastErrors_;
    EXPECT_NE(lastErrors_.find(c.said), std::string::npos) << lastErrors_;
    // Handed to the exists call in the last branch, which then answers false on an error instead
    // of throwing.
    std::error_code ignored;
    if (c.put == Put::kLinkAsFolder) {
      EXPECT_FALSE(fs::exists(shared + "/elsewhere/sondrel.log"));
    } else if (c.put == Put::kLogOfAnother) {
      EXPECT_EQ(testsupport::ReadFile(log), "theirs\n");
    } else if (c.put == Put::kPipeAsLog) {
      char byte = 0;
      // Read after the probe has ended and while this end is still open, so a byte written would
      // still be in the pipe. An empty pipe gives 0 when no writer is left, or -1 when one is.
      EXPECT_LE(read(reader, &byte, 1), 0) << "the probe wrote into the pipe";
      close(reader);
    } else if (c.put == Put::kLinkAsLog) {
      EXPECT_EQ(testsupport::ReadFile(shared + "/elsewhere"), "kept\n");
    } else if (c.put != Put::kLogOfAnother && c.put != Put::kPipeAsFolder && c.put != Put::kUnreadPipeAsLog) {
      EXPECT_FALSE(fs::exists(log, ignored)) << "a log was written into a folder not the person's own";
    }
  }
  // Without a log, a plug-in that does not load is told of without sending the person to one.
  fs::remove_all(shared);
  fs::create_directories(shared + "/pelorin");
  chmod((shared + "/pelorin").c_str(), 0777);
  {
    const testsupport::ScopedVariable stateHome("XDG_STATE_HOME", shared.c_str());
    EXPECT_EQ(Run(configtest::VariantPath("null_main")), 16);
  }
  // The newline in the text looked for shows that the message ends at this point, with no pointer
  // to a log after it.
  EXPECT_NE(lastErrors_.find(" did not load as a VST plug-in\n"), std::string::npos) << lastErrors_;
  EXPECT_EQ(lastErrors_.find("says more"), std::string::npos) << lastErrors_;
  fs::remove_all(shared);
  // Placed last so that the rows which need no root have run by now; the names tell which ones
  // were left out.
  if (!skipped.empty()) GTEST_SKIP() << "only root can give a folder or file to another user: " << skipped;
}

// The owner comparisons themselves, for owners the test cannot make without root.
TEST(ProbeLogChecks, TheFolderAndTheLogAreThePersonsOwn) {
  constexpr uid_t kPerson = 1000;
  struct Case {
    mode_t mode;
    uid_t owner;
    const char* folderSays;  // ProbeLogFolder::WhyNotOwn after the path; empty: the person's own
    const char* logSays;     // ProbeLog::WhyNotOwn after the path; empty: the person's own
  };
  // One bit for group or others is enough to refuse a folder, as 0740 and 0701 show. The type is
  // judged before the owner: a regular file of user 1001 is "not a folder", and a folder of that
  // user is "not a regular file". Root's log is refused like any other user's.
  const Case cases[] = {
      {S_IFDIR | 0700, kPerson, "", "is not a regular file"},
      {S_IFDIR | 0700, 1001, "belongs to user 1001, not to you (user 1000)", "is not a regular file"},
      {S_IFDIR | 0740, kPerson, "is open to others (mode 0740, not 0700)", "is not a regular file"},
      {S_IFDIR | 0701, kPerson, "is open to others (mode 0701, not 0700)", "is not a regular file"},
      {S_IFREG | 0600, kPerson, "is not a folder", ""},
      {S_IFREG | 0600, 1001, "is not a folder", "belongs to user 1001, not to you (user 1000)"},
      {S_IFREG | 0600, 0, "is not a folder", "belongs to user 0, not to you (user 1000)"},
      {S_IFIFO | 0600, kPerson, "is not a folder", "is not a regular file"},
  };
  const std::string folder = "/s/pelorin";
  const std::string log = folder + "/sondrel.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode << std::dec << ", owner " << c.owner);
    // No file is needed: both checks work on a stat record, of which type, permissions and owner
    // are filled in and the rest is zero.
    struct stat info {};
    info.st_mode = c.mode;
    info.st_uid = c.owner;
    // An empty text in the table expects an empty answer, meaning nothing to object to. Otherwise
    // the path goes in front, as in "/s/pelorin belongs to user 1001, not to you (user 1000)".
    EXPECT_EQ(ProbeLogFolder::WhyNotOwn(folder, info, kPerson), *c.folderSays ? folder + " " + c.folderSays : "");
    EXPECT_EQ(ProbeLog::WhyNotOwn(log, info, kPerson), *c.logSays ? log + " " + c.logSays : "");
  }
}

// One that throws when asked about a program it does not have is asked about none.
TEST_F(Probe, APlugInWithoutProgramsIsValid) {
  EXPECT_EQ(Run(configtest::VariantPath("no_programs")), 0);
  CVstPluginInfo record = Exchange();
  EXPECT_EQ(record.isValidPlugin, 1);
  EXPECT_EQ(record.originalName, "TestNoPrograms");
  const std::string log = Log();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_NE(log.find("Plug-in scanned OK; probe terminated normally.\n"), std::string::npos) << log;
}

TEST_F(Probe, IdleCallsFromThePlugInDoNotStallIt) {
  // A stall would show as a status of -1 from the bounded wait, not as a test that hangs.
  EXPECT_EQ(Run(configtest::VariantPath("idle_caller")), 0);
  EXPECT_EQ(Exchange().isValidPlugin, 1);
}

TEST_F(Probe, NamesAreCleanedAndCut) {
  EXPECT_EQ(Run(configtest::VariantPath("long_names")), 0);
  CVstPluginInfo record = Exchange();
  // Both names have 30 characters, so they reach the limit of 24 and are cut to 22: "Long_Name
  // Plug-In 1234" here and "A Vendor With A Long N" for the vendor.
  EXPECT_EQ(record.originalName, std::string("Long_Name Plug-In 1234567890ab").substr(0, 22));
  EXPECT_EQ(record.vendorName, std::string("A Vendor With A Long Name 1234").substr(0, 22));

  std::string folder = testsupport::WinRoot() + "/plugs";
  // The variant gives no name of its own, so the name of the link decides the friendly name: "My
  // Synth.so" loses its extension.
  configtest::LinkVariant(folder, "empty_name", "My Synth.so");
  EXPECT_EQ(Run(folder + "/My Synth.so"), 0);
  EXPECT_EQ(Exchange().friendlyName, "My Synth");
}

TEST(ProbeNames, FromThePathAndCleaning) {
  struct Case {
    const char* path;
    const char* name;
  };
  // ".So" is not among the four spellings and stays; "a.b.SO" is cut at its last dot only. A path
  // without a slash has no part after one, so its name is empty.
  for (Case c : {Case{"/p/My Synth.so", "My Synth"}, Case{"/p/Synth.So", "Synth.So"}, Case{"/p/x.VST", "x"},
                 Case{"/p/a.b.SO", "a.b"}, Case{"noslash.so", ""}, Case{"/p/plain", "plain"}})
    EXPECT_EQ(NameFromPluginPath(c.path), c.name) << c.path;
  // 73 characters follow the slash here, and the limit of 58 leaves nothing but the letter n.
  EXPECT_EQ(NameFromPluginPath("/p/" + std::string(70, 'n') + ".so"), std::string(58, 'n'));
  EXPECT_EQ(CleanProbeText("a/b\\c"), "a_b_c");
  // 23 characters pass whole while 24 become 22, so adding one character can make the result
  // shorter.
  EXPECT_EQ(CleanProbeText(std::string(23, 'x')), std::string(23, 'x'));
  EXPECT_EQ(CleanProbeText(std::string(24, 'x')), std::string(22, 'x'));
}

// The entry-point check reads a dynamic symbol table in pieces and of each defined symbol's
// name only the bytes an entry name takes; what a table's header claims decides nothing
// but where reading stops.
TEST(EntryPointCheck, ReadsSymbolsInPiecesAndNamesWithinTheirTable) {
  // The length is given because the text holds zero bytes, at the first of which the plain
  // constructor would stop. The names begin at offsets 1 ("x"), 3 ("VSTPluginMain", 13 letters and
  // a zero) and 17 ("main"), which makes 22 bytes.
  const std::string strings("\0x\0VSTPluginMain\0main\0", 22);
  constexpr std::uint32_t kX = 1, kVstEntry = 3, kMain = 17;
  // Stands for a symbol defined in some section; what matters is that it differs from SHN_UNDEF,
  // which is 0 and marks an import.
  constexpr std::uint16_t kDefined = 7;
  // Builds an ELF description whose headers tell the truth, 24 bytes being the size of one 64-bit
  // symbol entry. Cases that need a false claim change symbolBytes or stringBytes afterwards.
  auto table = [&](std::vector<std::pair<std::uint32_t, std::uint16_t>> symbols, std::string names = {}) {
    configtest::CraftedElf elf;
    elf.symbols = std::move(symbols);
    elf.strings = names.empty() ? strings : names;
    elf.symbolBytes = elf.symbols.size() * 24;
    elf.stringBytes = elf.strings.size();
    return elf;
  };
  // The entry sits behind 10000 others, 240000 bytes into the table, so a check that stopped after
  // its first piece would miss it.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> many(10000, {kX, kDefined});
  many.push_back({kVstEntry, kDefined});
  configtest::CraftedElf claimsMore = table({{kMain, kDefined}});
  // Claims 2 to the power of 40 bytes for a table of 24. The result expected is Unknown although
  // the one symbol present is a defined "main": a table that cannot be read as claimed gives no
  // verdict either way.
  claimsMore.symbolBytes = 1ull << 40;
  configtest::CraftedElf stringsClaimMore = table({{kMain, kDefined}});
  stringsClaimMore.stringBytes = 1ull << 40;
  struct Case {
    const char* label;
    configtest::CraftedElf elf;
    EntryCheck expected;
  };
  // In the row with the name cut off, the table is 14 bytes long and ends right after the last
  // letter of "VSTPluginMain". The letters match, but without the closing zero inside the table it
  // does not count as the name.
  const Case cases[] = {
      {"VSTPluginMain after 10000 other symbols", table(many), EntryCheck::HasEntry},
      {"main", table({{kX, kDefined}, {kMain, kDefined}}), EntryCheck::HasEntry},
      {"the entry names only as undefined symbols", table({{kVstEntry, SHN_UNDEF}, {kMain, SHN_UNDEF}}),
       EntryCheck::NoEntry},
      {"a name cut off by its table's end", table({{1, kDefined}}, std::string("\0VSTPluginMain", 14)),
       EntryCheck::NoEntry},
      {"a name offset beyond its table", table({{1000, kDefined}}), EntryCheck::NoEntry},
      {"a symbol table claiming more than the file", claimsMore, EntryCheck::Unknown},
      {"a string table claiming more than the file", stringsClaimMore, EntryCheck::Unknown},
  };
  const std::string path = testsupport::WinRoot() + "/crafted.so";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The same path is written anew for each case. Going on after a failed write would test the
    // file of the case before.
    ASSERT_TRUE(configtest::WriteCraftedElf(path, c.elf));
    EXPECT_EQ(CheckVstEntryPoint(path), c.expected);
  }
}

}  // namespace
