// Detection runs over a stand-in probe: candidates, naming, the database and wrapping.
#include "PluginDetection.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CVstWrapperPluginMaker.h"
#include "CommandLine.h"
#include "ConfigTestSupport.h"
#include "FindFiles.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "scoped_variable.h"
#include "test_support.h"
#include "win/testing/prompts.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ScopedVariable;

// Keeps what a run tells its listener, so that tests can check the wording of the lines and how
// many candidates were finished.
class Lines : public DetectionListener {
 public:
  void AddMessage(const std::string& line) override { lines.push_back(line); }
  void CandidateDone(bool) override { ++done; }
  // Compares whole lines, so a counter such as "[ 1 / 1 ] " is part of what must match.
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
    // Detection looks for its probe under the name Sondrel in the program folder, so the fake one
    // has to be renamed before a run starts.
    fs::rename(programs_ + "/fake_probe", programs_ + "/Sondrel");
    OverrideProgramFolder(programs_);
    plugins_ = configtest::MakePluginFolder();
    scan_ = testsupport::WinRoot() + "/scan";
    fs::create_directories(scan_);
    // The fake probe takes its findings from the environment. 77 makes each file a valid plug-in;
    // tests set "0" for one that can't be used.
    setenv("FAKE_PROBE_UID", "77", 1);
  }
  void TearDown() override {
    OverrideProgramFolder("");
    // The environment belongs to the whole process, so what one test sets would reach the next. A
    // test that sets another variable has to clear it itself.
    for (const char* name : {"FAKE_PROBE_UID", "FAKE_PROBE_NAME", "FAKE_PROBE_VENDOR"}) unsetenv(name);
  }
  // The content doesn't matter: the fake probe answers from its variables, and detection picks
  // candidates by file name.
  void Touch(const std::string& name) { testsupport::WriteFile(scan_ + "/" + name, "x"); }

  std::string programs_, plugins_, scan_;
};

TEST_F(Detection, CandidatesAreSoFilesOnceEachIgnoringCase) {
  fs::create_directories(scan_ + "/sub");
  // Three of the five are candidates: a.so, B.SO and sub/e.So. The ending has to be the last one,
  // which rules out c.so.bak, and subfolders are searched too.
  for (const char* name : {"a.so", "B.SO", "c.so.bak", "d.vst", "sub/e.So"}) Touch(name);
  RunOptions options;
  options.unattended = true;
  options.vendor = "FakeVendor";
  Lines lines;
  PluginDetection run(options, &lines);
  // The same folder twice: without the check for duplicates there would be 6 candidates instead of
  // 3.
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
    // The first run is to see only the three files that share a name; ultra.so comes back for the
    // second run.
    fs::remove(scan_ + "/ultra.so");
    run.DetectPlugins(1);
    std::vector<std::string> names;
    for (const auto& record : run.Database()) names.push_back(record.originalName);
    std::sort(names.begin(), names.end());
    // A name that is taken gets underscores until it is free, so three plug-ins called Reverb
    // become Reverb, Reverb_ and Reverb__. The names are sorted because the test doesn't rely on
    // the order in which the files are found.
    EXPECT_EQ(names, (std::vector<std::string>{"Reverb", "Reverb_", "Reverb__"}));
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(plugins_ + "/VW" + name + ".dpm")) << name;
  }
  {
    setenv("FAKE_PROBE_NAME", "kovrel ultra", 1);
    Touch("ultra.so");
    Lines lines;
    PluginDetection run(options, &lines);
    // With the records loaded first, the run finds the three older plug-ins by their files and
    // passes them over. Only ultra.so is new.
    run.LoadDatabase();
    run.DetectPlugins(1);
    int known = 0;
    for (const std::string& line : lines.lines) known += line.find("is already in the database.") != std::string::npos;
    EXPECT_EQ(known, 3);
    EXPECT_EQ(lines.lines.size(), 7u);
    CVstPluginInfo ultra = configtest::LoadRecord("kovrel ultra");
    EXPECT_EQ(ultra.isValidPlugin, 1);
    // This plug-in is recorded as valid but is not to be wrapped. The name is matched without
    // case: a later test gives it as "Kovrel Ultra" with the same result.
    EXPECT_EQ(ultra.doWrapping, 0);
    EXPECT_FALSE(fs::exists(plugins_ + "/VWkovrel ultra.dpm"));
  }
}

// A plug-in in a host's folder, linked into a person's (~/.vst) directly and through a
// second link: one record and one wrapper, in the window's runs and in unattended ones, and
// a later run that reaches it only through a link knows it. The plug-in folder holds the
// wrapper's files and the shared-services library, nothing else.
TEST_F(Detection, APlugInReachedThroughLinksIsExaminedAndWrappedOnce) {
  for (const bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "in the window");
    // Each mode has folders of its own, so the files of the first round are not reached in the
    // second.
    const std::string host = scan_ + (unattended ? "/unattended" : "/window") + "/lib/vst";
    const std::string person = scan_ + (unattended ? "/unattended" : "/window") + "/.vst";
    fs::create_directories(host);
    fs::create_directories(person);
    ASSERT_TRUE(testsupport::WriteFile(host + "/Linked.so", "x"));
    fs::create_symlink(host + "/Linked.so", person + "/Linked.so");
    // A link to a link: Again.so leads to the person's Linked.so and from there to the host's
    // file. Three paths thus end at one file, which makes one candidate.
    fs::create_symlink(person + "/Linked.so", person + "/Again.so");
    setenv("FAKE_PROBE_NAME", "Linked", 1);
    RunOptions options;
    options.unattended = unattended;
    options.vendor = "FakeVendor";
    Lines lines;
    PluginDetection run(options, &lines);
    run.SearchPaths() = {host, person};
    run.DetectPlugins(1);
    EXPECT_TRUE(lines.Has("Preparing to scan 1 candidate plug-ins.")) << testing::PrintToString(lines.lines);
    ASSERT_EQ(run.Database().size(), 1u);
    EXPECT_EQ(run.Database()[0].originalName, "Linked");
    // The record holds the path of the real file, not that of a link. This is what lets a later
    // run recognise the plug-in from any link to it.
    EXPECT_EQ(run.Database()[0].pathOnDisk, host + "/Linked.so");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(plugins_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"VWLinked.dpm", "VWLinked.dpm.rsr", "libZanShared.so"}));

    Lines later;
    PluginDetection again(options, &later);
    again.LoadDatabase();
    // Only the links are searched now, not the folder in the record. If they weren't resolved
    // first, the plug-in would look new and get a second record and a wrapper called VWLinked_.
    again.SearchPaths() = {person};
    again.DetectPlugins(1);
    EXPECT_EQ(ReadPluginDatabase().size(), 1u);
    EXPECT_EQ(configtest::LoadRecord("Linked").originalName, "Linked");
    EXPECT_FALSE(fs::exists(plugins_ + "/VWLinked_.dpm"));
    // Only a run with the window passes over known plug-ins with this line; for an unattended run
    // the test checks just the records and files.
    if (!unattended) {
      EXPECT_TRUE(later.Has("[ 1 / 1 ] Plug-in Linked is already in the database."));
    }

    // The next round starts from an empty database and plug-in folder.
    for (const CVstPluginInfo& record : ReadPluginDatabase()) {
      // A maker that is given a record with doWrapping 0 takes the wrapper away instead of making
      // one. The inner braces end the maker before the record is removed.
      CVstPluginInfo doomed = record;
      doomed.doWrapping = 0;
      { CVstWrapperPluginMaker maker(doomed); }
      doomed.Remove();
    }
  }
}

TEST_F(Detection, UnattendedRunsCheckTheVendorAndKeepOneRecordPerPlugIn) {
  Touch("one.so");
  Touch("two.so");
  setenv("FAKE_PROBE_NAME", "Same", 1);
  RunOptions options;
  options.unattended = true;
  options.scanFolder = scan_;
  // 30 characters, of which the probe keeps the first 22. The vendor check has to allow for the
  // cut, or a plug-in by the very vendor asked for would be refused.
  options.vendor = "A Vendor With A Long Name 1234";
  // The probe stores a long vendor cut to 22 characters.
  setenv("FAKE_PROBE_VENDOR", "A Vendor With A Long N", 1);
  // The second run starts with a new object and knows the first only through LoadDatabase(). If it
  // didn't match records by file, it would find "Same" and "Same_" taken and add further names.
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
  // Each record belongs to a file of its own; two records of one file would pass the count above
  // but fail here.
  EXPECT_NE(configtest::LoadRecord("Same").pathOnDisk, configtest::LoadRecord("Same_").pathOnDisk);

  // A run for another vendor leaves both records, and their wrappers, as they were.
  Lines lines;
  options.vendor = "Other";
  PluginDetection other(options, &lines);
  other.LoadDatabase();
  other.DetectPlugins(1);
  // Which of the two files got the name "Same" and which is examined first is left open, so the
  // line may carry either number.
  EXPECT_TRUE(lines.Has("[ 1 / 2 ] Same (by A Vendor With A Long N) is not made by Other: not wrapped; its record "
                        "is kept.") ||
              lines.Has("[ 2 / 2 ] Same (by A Vendor With A Long N) is not made by Other: not wrapped; its record "
                        "is kept."));
  // Being refused for another vendor must not clear doWrapping or delete a wrapper that an earlier
  // run made for the right one.
  for (const char* name : {"Same", "Same_"}) {
    const CVstPluginInfo record = configtest::LoadRecord(name);
    EXPECT_EQ(record.isValidPlugin, 1) << name;
    EXPECT_EQ(record.doWrapping, 1) << name;
    EXPECT_TRUE(fs::exists(plugins_ + "/VW" + std::string(name) + ".dpm")) << name;
  }
  EXPECT_EQ(ReadPluginDatabase().size(), 2u);
}

TEST_F(Detection, FilesTheProbeFindsNoPlugInsAreNeitherListedNorRecorded) {
  Touch("libz.so");
  // Exit code 17 from the probe marks a file that is no plug-in at all. It leaves no record,
  // whereas a plug-in that reports identifier 0 is recorded as invalid.
  setenv("FAKE_PROBE_EXIT", "17", 1);
  unsetenv("FAKE_PROBE_UID");
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "with the window");
    RunOptions options;
    options.unattended = unattended;
    options.vendor = "FakeVendor";
    options.scanFolder = scan_;
    Lines lines;
    PluginDetection run(options, &lines);
    run.DetectPlugins(1);
    EXPECT_TRUE(lines.Has("[ 1 / 1 ] " + scan_ + "/libz.so is not a VST plug-in; passed over."));
    EXPECT_TRUE(run.Database().empty());
    EXPECT_TRUE(ReadPluginDatabase().empty());
  }
  // TearDown() doesn't clear this variable, so it has to be cleared here or later tests would find
  // no plug-ins.
  unsetenv("FAKE_PROBE_EXIT");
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
  // One run that succeeds, then one reason for failure at a time: a file that is no .so, another
  // vendor, and a plug-in the probe finds invalid. All three failures give the same exit code.
  for (const Case& c : {Case{scan_ + "/one.so", "FakeVendor", "77", kExitDone},
                        Case{scan_ + "/readme.txt", "FakeVendor", "77", kExitNothingWrapped},
                        Case{scan_ + "/one.so", "Acme", "77", kExitNothingWrapped},
                        Case{scan_ + "/one.so", "FakeVendor", "0", kExitNothingWrapped}}) {
    setenv("FAKE_PROBE_UID", c.uid, 1);
    RunOptions options;
    options.unattended = true;
    options.singleFile = c.file;
    options.vendor = c.vendor;
    Lines lines;
    PluginDetection run(options, &lines);
    run.DetectPlugins(1);
    // The run works on the caller's options rather than a copy, which is how the exit code gets
    // back here. The options must therefore outlive the detection object.
    EXPECT_EQ(options.exitCode, c.exitCode) << c.file << " " << c.vendor << " " << c.uid;
  }
}

// What an unattended run writes to its report stream (what it did) and to its failures
// stream (why it did nothing).
struct RunStreams {
  std::string report, failures;
};

RunStreams StreamsOfRun(PluginDetection& run) {
  char* texts[2] = {};
  std::size_t sizes[2] = {};
  // A memory stream sets its buffer pointer and size when it is flushed or closed, so the texts
  // can be read only after the fclose() calls below. The buffers then belong to the caller, who
  // has to free them.
  std::FILE* report = open_memstream(&texts[0], &sizes[0]);
  std::FILE* failures = open_memstream(&texts[1], &sizes[1]);
  run.Options().report = report;
  run.Options().failures = failures;
  run.DetectPlugins(1);
  // Reset before the streams are closed, so that the run's options, which the caller goes on
  // using, don't keep pointers to closed streams.
  run.Options().report = run.Options().failures = nullptr;
  std::fclose(report);
  std::fclose(failures);
  // Copied by size before the buffers are freed.
  RunStreams streams{std::string(texts[0], sizes[0]), std::string(texts[1], sizes[1])};
  std::free(texts[0]);
  std::free(texts[1]);
  return streams;
}

// The last line of `text`, without its line end.
std::string LastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // For "a\nb\n" the last line end is dropped, the remaining one is at 1, and the text from 2 on
  // is "b". With a single line rfind() gives npos, and npos + 1 wraps to 0, so the whole text is
  // returned.
  return text.substr(text.rfind('\n') + 1);
}

TEST_F(Detection, UnattendedRunsThatWrapNothingSaySoAndFail) {
  struct Case {
    const char* what;
    int files;
    const char* uid;
    const char* name;  // the probe's name for every plug-in, or after the file
    const char* vendor;
    bool unattended;
    int exitCode;
    std::string report;  // the report's last line, or its start
  } cases[] = {
      {"every plug-in wrapped", 2, "77", nullptr, "FakeVendor", true, kExitDone,
       "Tolvane: wrapped 2 plug-ins of 2 files into " + configtest::PluginFolder() + ": VWp"},
      {"another vendor", 2, "77", nullptr, "Other", true, kExitNothingWrapped,
       "Tolvane: nothing was wrapped: 2 plug-in files found, 2 loaded, 0 made by \"Other\"; vendors found: "
       "\"FakeVendor\""},
      {"none loads", 2, "0", nullptr, "FakeVendor", true, kExitNothingWrapped,
       "Tolvane: nothing was wrapped: 2 plug-in files found, 0 loaded, 0 made by \"FakeVendor\"; no vendors found"},
      {"no plug-in files", 0, "77", nullptr, "FakeVendor", true, kExitNothingWrapped,
       "Tolvane: nothing was wrapped: 0 plug-in files found, 0 loaded, 0 made by \"FakeVendor\"; no vendors found"},
      {"the vendor's, but never wrapped", 1, "77", "Kovrel Ultra", "FakeVendor", true, kExitNothingWrapped,
       "Tolvane: nothing was wrapped: 1 plug-in file found, 1 loaded, 1 made by \"FakeVendor\"; vendors found: "
       "\"FakeVendor\""},
      {"a run with the window", 2, "0", nullptr, "", false, 0, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // A folder per case keeps the file counts in the reports exact: files left by earlier cases
    // are not found.
    const std::string folder = scan_ + "/" + std::to_string(i);
    fs::create_directories(folder);
    for (int f = 0; f < c.files; ++f) testsupport::WriteFile(folder + "/p" + std::to_string(f) + ".so", "x");
    setenv("FAKE_PROBE_UID", c.uid, 1);
    // A null name has to clear the variable, or the name set for the "never wrapped" case would
    // carry over to the one after it.
    if (c.name)
      setenv("FAKE_PROBE_NAME", c.name, 1);
    else
      unsetenv("FAKE_PROBE_NAME");
    RunOptions options;
    options.unattended = c.unattended;
    options.scanFolder = folder;
    options.vendor = c.vendor;
    PluginDetection run(options);
    const RunStreams streams = StreamsOfRun(run);
    // What was done is the run's result; why nothing was, its failure.
    const std::string last = LastLine(c.exitCode == kExitDone ? streams.report : streams.failures);
    if (c.report.empty()) {
      // A run with the window writes to neither stream, even when no plug-in could be used.
      EXPECT_EQ(streams.report + streams.failures, "");
    } else {
      // Only the start is compared: the success line is checked up to "VWp", which leaves open
      // whether p0 or p1 is named first. The failure lines are given in full.
      EXPECT_EQ(last.substr(0, c.report.size()), c.report) << last;
      // The message must be in one stream only, so that a script reading the other doesn't take a
      // failure for a result or the reverse.
      EXPECT_EQ((c.exitCode == kExitDone ? streams.failures : streams.report).find(c.report), std::string::npos);
    }
    EXPECT_EQ(options.exitCode, c.exitCode);
  }
}

// The line of a run that ends with `ending`, or none.
std::string LineEndingWith(const Lines& lines, const std::string& ending) {
  // Lines begin with a counter such as "[ 1 / 2 ]" that depends on the order of the files;
  // matching the end leaves it out. An empty result means there is no such line.
  for (const std::string& line : lines.lines)
    if (line.ends_with(ending)) return line;
  return {};
}

// Examining a plug-in means loading untrusted code in a process of its own, for up to
// 15 s: a file that has not changed since is not probed again, in a run with the window or
// without, and its findings come to the same records and wrappers. A changed file is
// probed again, and so is a file named on its own.
TEST_F(Detection, FilesThatHaveNotChangedAreNotProbedAgain) {
  Touch("one.so");
  Touch("two.so");
  const std::string started = testsupport::WinRoot() + "/probe-started";
  // The fake probe writes to the file named here when it is started, so the file's existence shows
  // whether any plug-in was probed.
  ScopedVariable probeArguments("FAKE_PROBE_ARGS", started.c_str());
  RunOptions options;
  options.unattended = true;
  options.vendor = "FakeVendor";
  options.scanFolder = scan_;
  // The first run probes both files and leaves the findings that the later runs are to use.
  PluginDetection(options).DetectPlugins(1);
  ASSERT_TRUE(fs::exists(started));
  // Removed after each check, so that finding the file again means a new start of the probe.
  fs::remove(started);
  const std::string notProbed = " has not changed since it was examined: not probed again.";
  for (const bool unattended : {true, false}) {
    SCOPED_TRACE(unattended ? "unattended" : "with the window");
    options.unattended = unattended;
    Lines lines;
    PluginDetection again(options, &lines);
    // LoadDatabase() isn't called, so the plug-ins are not passed over as already known. They go
    // through the whole examination, with the earlier findings in place of the probe's answer.
    again.DetectPlugins(1);
    EXPECT_FALSE(fs::exists(started)) << "the probe was started";
    for (const char* name : {"one", "two"}) {
      EXPECT_NE(LineEndingWith(lines, scan_ + "/" + name + ".so" + notProbed), "") << name;
      // The remembered findings are reported and recorded just as fresh ones would be, including
      // the identifier 77 checked below.
      EXPECT_NE(LineEndingWith(lines, "] Found effect plug-in " + std::string(name) + "."), "") << name;
      const CVstPluginInfo record = configtest::LoadRecord(name);
      EXPECT_EQ(record.isValidPlugin, 1) << name;
      EXPECT_EQ(record.uniqueIdentifier, 77) << name;
      EXPECT_TRUE(fs::exists(plugins_ + "/VW" + std::string(name) + ".dpm")) << name;
    }
    EXPECT_EQ(LineEndingWith(lines, "Probing file: " + scan_ + "/one.so."), "");
  }
  options.unattended = true;
  // Only the time of the last change moves, by 3 seconds; the content stays "x". The time alone is
  // enough for the file to be probed again.
  fs::last_write_time(scan_ + "/one.so", fs::last_write_time(scan_ + "/one.so") + std::chrono::seconds(3));
  Lines changed;
  PluginDetection(options, &changed).DetectPlugins(1);
  EXPECT_TRUE(fs::exists(started));
  EXPECT_NE(LineEndingWith(changed, "Probing file: " + scan_ + "/one.so."), "");
  // The decision is made per file: two.so keeps its earlier findings although one.so is probed in
  // the same run.
  EXPECT_NE(LineEndingWith(changed, scan_ + "/two.so" + notProbed), "");
  fs::remove(started);
  // With the folder cleared the run has just the one file, hence "[ 1 / 1 ]". Naming a file asks
  // for a fresh look, so it is probed although it has not changed.
  options.scanFolder.clear();
  options.singleFile = scan_ + "/two.so";
  Lines named;
  PluginDetection(options, &named).DetectPlugins(1);
  EXPECT_TRUE(fs::exists(started));
  EXPECT_TRUE(named.Has("[ 1 / 1 ] Probing file: " + scan_ + "/two.so."));
  EXPECT_EQ(options.exitCode, kExitDone);
}

// A person names the vendor as the plug-in's editor or web page shows it.
TEST_F(Detection, TheVendorIsMatchedAsAPersonWritesIt) {
  Touch("synth.so");
  setenv("FAKE_PROBE_VENDOR", "Oramel Research, Inc.", 1);
  struct Case {
    const char* asked;
    int exitCode;
  };
  // Case and punctuation don't count, and the closing "Inc." may be left out. A part of the name
  // is not enough: the first word alone matches nothing.
  for (const Case& c : {Case{"Oramel Research", kExitDone}, Case{"oramel research inc", kExitDone},
                        Case{"ORAMEL RESEARCH, INC.", kExitDone}, Case{"Oramel", kExitNothingWrapped}}) {
    SCOPED_TRACE(c.asked);
    RunOptions options;
    options.unattended = true;
    options.vendor = c.asked;
    options.scanFolder = scan_;
    PluginDetection run(options);
    run.DetectPlugins(1);
    EXPECT_EQ(options.exitCode, c.exitCode);
    // A wrapper must be there exactly when the exit code says so.
    EXPECT_EQ(fs::exists(plugins_ + "/VWsynth.dpm"), c.exitCode == kExitDone);
    CVstPluginInfo record = configtest::LoadRecord("synth");
    // Clears the wrapper away before the next case; otherwise the last one, which expects none,
    // would find the wrapper made for an earlier spelling. The record itself stays.
    record.doWrapping = 0;
    CVstWrapperPluginMaker remover(record);
  }
}

TEST(DetectionTally, CountsAndNamesEachVendorOnce) {
  DetectionTally tally;
  tally.CountCandidates(5);
  // Vendors are compared without case and keep the spelling and place of their first appearance:
  // "ACME" and "brantis" add no entry, but still count as loaded, which makes 5 plug-ins from 3
  // vendors. The false says the plug-in isn't by the vendor asked for, hence "0 made by" below.
  for (const char* vendor : {"Acme", "Brantis", "ACME", "(unknown)", "brantis"}) tally.CountLoaded(vendor, false);
  EXPECT_EQ(tally.Loaded(), 5);
  EXPECT_EQ(tally.Vendors(), (std::vector<std::string>{"Acme", "Brantis", "(unknown)"}));
  EXPECT_EQ(tally.NothingWrappedReport("Velmar"),
            "Tolvane: nothing was wrapped: 5 plug-in files found, 5 loaded, 0 made by \"Velmar\"; vendors found: "
            "\"Acme\", \"Brantis\", \"(unknown)\"");
  // The tally takes the plug-in's name; the report adds "VW" and ".dpm" to give the wrapper's file
  // name.
  tally.CountWrapped("Acme Delay");
  tally.CountWrapped("Brantis Verb");
  EXPECT_EQ(tally.WrappedReport("/plug-ins"),
            "Tolvane: wrapped 2 plug-ins of 5 files into /plug-ins: VWAcme Delay.dpm, VWBrantis Verb.dpm");
  // Clear() resets the counts and the names together, so nothing from one run gets into the report
  // of the next.
  tally.Clear();
  EXPECT_EQ(tally.Candidates(), 0);
  EXPECT_EQ(tally.Wrapped(), 0);
  EXPECT_TRUE(tally.Vendors().empty());
}

// The exchange record's name is taken: a plug-in that reports it gets a name of its own, so
// that its wrapper has a record that lists it (and "Remove all wrappers" finds it).
TEST_F(Detection, APlugInNamedAsTheExchangeRecordGetsANameOfItsOwn) {
  Touch("odd.so");
  setenv("FAKE_PROBE_NAME", "__Temp_Plugin__", 1);
  for (const bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "interactive");
    RunOptions options;
    options.unattended = unattended;
    options.vendor = "FakeVendor";
    options.scanFolder = scan_;
    PluginDetection run(options);
    run.LoadDatabase();
    run.DetectPlugins(1);
    const std::vector<CVstPluginInfo> listed = ReadPluginDatabase();
    ASSERT_EQ(listed.size(), 1u);
    // The rule for names that are taken applies: one underscore is added to the two at the end,
    // which makes three.
    EXPECT_EQ(listed[0].originalName, "__Temp_Plugin___");
    EXPECT_EQ(listed[0].doWrapping, 1);
    EXPECT_TRUE(fs::exists(plugins_ + "/VW__Temp_Plugin___.dpm"));
    EXPECT_FALSE(fs::exists(plugins_ + "/VW__Temp_Plugin__.dpm"));
    for (const CVstPluginInfo& record : listed) {
      // The wrapper and the record both go, so that the second mode meets the plug-in as new and
      // has to choose its name again.
      CVstPluginInfo gone = record;
      gone.doWrapping = 0;
      CVstWrapperPluginMaker maker(gone);
      gone.Remove();
    }
  }
}

// Without its probe no plug-in can be examined, and without the template (or its
// companion) none wrapped: one message names the file and where it was looked for, and
// the run stops before the first candidate. Detection without wrapping needs no template.
TEST_F(Detection, AMissingProbeOrTemplateIsSaidOnceAndStopsTheRun) {
  for (const char* name : {"one.so", "two.so", "three.so"}) Touch(name);
  struct Case {
    const char* missing;  // in the program folder
    int wrapFlag;
    const char* said;  // empty: the run goes on
  };
  const Case cases[] = {
      {"Sondrel", 1, "Couldn't find the VST probe helper application Sondrel in "},
      {"Sondrel", 0, "Couldn't find the VST probe helper application Sondrel in "},
      {"template.dpm", 1, "Couldn't find the adapter template template.dpm in "},
      {"template.dpm.rsr", 1, "Couldn't find the adapter template template.dpm.rsr in "},
      {"template.dpm", 0, ""},
  };
  // The file is moved here and put back at the end of each case, so each case lacks exactly one
  // file.
  const std::string hidden = testsupport::WinRoot() + "/hidden";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.missing) + " missing, wrap flag " + std::to_string(c.wrapFlag));
    fs::rename(programs_ + "/" + c.missing, hidden);
    // The message boxes of the earlier case are forgotten, so the count below is for this run
    // alone.
    win::prompts::Reset();
    RunOptions options;
    options.scanFolder = scan_;
    Lines lines;
    PluginDetection run(options, &lines);
    run.DetectPlugins(c.wrapFlag);
    const auto boxes = win::prompts::History();
    if (*c.said) {
      // One box for three candidates: the check comes before the loop over the files, not once for
      // each of them.
      ASSERT_EQ(boxes.size(), 1u);
      // rfind() with position 0 tests for a beginning: the message must start with the text and
      // the folder searched, and what follows the comma is left open.
      EXPECT_EQ(boxes[0].text.rfind(std::string(c.said) + programs_ + ",", 0), 0u) << boxes[0].text;
      EXPECT_EQ(lines.done, 0);
      EXPECT_TRUE(lines.Has("Detection stopped: nothing was examined.")) << testing::PrintToString(lines.lines);
      // The exit code is set in a run with the window too, and it differs from the one for a run
      // that found nothing to wrap.
      EXPECT_EQ(options.exitCode, kExitCannotRun);
      EXPECT_TRUE(ReadPluginDatabase().empty());
    } else {
      // The text after << is evaluated only when the check fails, which is when there is a first
      // box to show.
      EXPECT_TRUE(boxes.empty()) << boxes[0].text;
      EXPECT_EQ(lines.done, 3);
    }
    fs::rename(hidden, programs_ + "/" + c.missing);
    // The last case does record its plug-ins, and the cases that stop expect an empty database, so
    // no record may be left over.
    for (CVstPluginInfo& record : ReadPluginDatabase()) record.Remove();
  }
}

TEST_F(Detection, InvalidRecordsAreNamedFromTheirFile) {
  Touch("My.Plug.so");
  // Identifier 0 makes the plug-in invalid. It still gets a record, so a name has to come from
  // somewhere: the file name without its folder and last ending, here "My.Plug" with its inner dot
  // kept.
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
  // Names made from files are cut as well: 70 characters become 62.
  EXPECT_EQ(PluginDetection::NameFromFile("/a/" + std::string(70, 'n') + ".so"), std::string(62, 'n'));
}

TEST_F(Detection, SearchPathDefaultsAreFoldersThatExistAndAreSaved) {
  const std::string root = testsupport::WinRoot();
  fs::create_directories(root + "/vst");
  struct Case {
    const char* what;
    bool programFolderHasVstplugins;
    std::string vstPluginsPath;  // stored; empty: none
    std::vector<std::string> searchPaths;
    std::string vstPluginsPathAfter;
  };
  const Case cases[] = {
      {"the program's folder and the stored list",
       true,
       root + "/vst:" + root + "/gone",
       {programs_ + "/Vstplugins", root + "/vst"},
       root + "/vst:" + root + "/gone"},
      {"no Vstplugins beside the program", false, root + "/vst", {root + "/vst"}, root + "/vst"},
      {"only the program's folder, offered to others",
       true,
       "",
       {programs_ + "/Vstplugins"},
       programs_ + "/Vstplugins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored search paths would be used in place of the defaults, so those saved by the earlier
    // case have to go first.
    for (const std::string& name : ListStringSettings(kSearchPathsKey)) DeleteSetting(kSearchPathsKey, name.c_str());
    DeleteSetting(kVstKey, "VSTPluginsPath");
    fs::remove_all(programs_ + "/Vstplugins");
    if (c.programFolderHasVstplugins) fs::create_directories(programs_ + "/Vstplugins");
    // The registry answers an unset list from $VST_PATH: none here.
    ScopedVariable vstPath("VST_PATH", (root + "/none").c_str());
    if (!c.vstPluginsPath.empty()) WriteSettingString(kVstKey, "VSTPluginsPath", c.vstPluginsPath);
    RunOptions options;
    PluginDetection detection(options);
    detection.LoadSearchPaths();
    // Folders that don't exist are left out of the search paths: "/gone" is never created. The
    // program's own Vstplugins folder comes before those of the stored list.
    EXPECT_EQ(detection.SearchPaths(), c.searchPaths);
    std::string written;
    ReadSettingString(kVstKey, "VSTPluginsPath", &written);
    // The stored list itself keeps "/gone", since other programs read it too. It is filled in only
    // when it is empty, with the program's own folder.
    EXPECT_EQ(written, c.vstPluginsPathAfter);
  }
  RunOptions options;
  PluginDetection detection(options);
  // Saved paths win over the defaults: the second object reads back just "/only", although the
  // last case left a Vstplugins folder and a stored list in place.
  detection.SearchPaths() = {"/only"};
  detection.SaveSearchPaths();
  PluginDetection again(options);
  again.LoadSearchPaths();
  EXPECT_EQ(again.SearchPaths(), (std::vector<std::string>{"/only"}));
}

TEST_F(Detection, LongPlugInFolderListsSurviveAStart) {
  const std::string root = testsupport::WinRoot();
  struct Case {
    const char* what;
    std::size_t length;  // at least this many characters in the list
    bool stored;         // stored in the registry, else given by $VST_PATH
  };
  for (const Case& c : {Case{"stored, past 255", 300, true}, Case{"stored, very long", 5000, true},
                        Case{"$VST_PATH, past 255", 300, false}, Case{"$VST_PATH, very long", 5000, false}}) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : ListStringSettings(kSearchPathsKey)) DeleteSetting(kSearchPathsKey, name.c_str());
    DeleteSetting(kVstKey, "VSTPluginsPath");
    // Long folders, so that even the longest list fits the 32 stored search paths.
    std::vector<std::string> folders;
    std::string list;
    // Each folder's path is padded to a multiple of 170 characters. With a root short enough for
    // one such step, a list of n folders has 171 * n - 1 characters with its colons: 2 folders
    // reach 341 for the 300 case, and 30 reach 5129 for the 5000 case.
    while (list.size() < c.length) {
      std::string folder = root + "/plugins-" + std::to_string(folders.size()) + "-";
      folder += std::string(170 - folder.size() % 170, 'f');
      fs::create_directories(folder);
      list += (list.empty() ? "" : ":") + folder;
      folders.push_back(folder);
    }
    // The one more is the program's own Vstplugins folder, which takes a place too: 30 + 1 still
    // fits.
    ASSERT_LE(folders.size() + 1, static_cast<std::size_t>(PluginDetection::kMaxSearchPaths));
    if (c.stored) WriteSettingString(kVstKey, "VSTPluginsPath", list);
    // Held in an optional so that the variable can be taken back in the middle of the test, before
    // the second start.
    std::optional<ScopedVariable> vstPathVariable;
    if (!c.stored) vstPathVariable.emplace("VST_PATH", list.c_str());
    fs::create_directories(programs_ + "/Vstplugins");
    std::vector<std::string> expected{programs_ + "/Vstplugins"};
    expected.insert(expected.end(), folders.begin(), folders.end());

    RunOptions options;
    PluginDetection first(options);
    first.LoadSearchPaths();
    EXPECT_EQ(first.SearchPaths(), expected);
    // The list is neither cut nor replaced by the program's own default...
    std::string vstPath = "none";
    ReadSettingString(kVstKey, "VSTPluginsPath", &vstPath);
    EXPECT_EQ(vstPath, list);
    // A list from $VST_PATH is only an answer to the read above and is not stored, so the key
    // holds a text value just in the stored cases.
    EXPECT_EQ(ListStringSettings(kVstKey).empty(), !c.stored);
    // ...and the next start reads the same folders back from the stored search paths.
    vstPathVariable.reset();
    PluginDetection next(options);
    next.LoadSearchPaths();
    EXPECT_EQ(next.SearchPaths(), expected);
  }
}

TEST_F(Detection, AFirstStartSearchesThePlugInFoldersOfTheLinuxConvention) {
  // Nothing stored: the registry answers with the folders of $VST_PATH that exist.
  const std::string root = testsupport::WinRoot();
  for (const char* folder : {"/vst-a", "/vst-b"}) fs::create_directories(root + folder);
  setenv("VST_PATH", (root + "/vst-a:" + root + "/vst-b").c_str(), 1);
  RunOptions options;
  PluginDetection detection(options);
  detection.LoadSearchPaths();
  // No Vstplugins folder beside the program: it is no search path.
  EXPECT_EQ(detection.SearchPaths(), (std::vector<std::string>{root + "/vst-a", root + "/vst-b"}));
  // The numbers in the value names start at 0, so SearchPath_1 is the second folder. It is there
  // without a call to SaveSearchPaths(): loading the defaults stores them.
  std::string stored = "none";
  ReadSettingString(kSearchPathsKey, "SearchPath_1", &stored);
  EXPECT_EQ(stored, root + "/vst-b");
  // The answer is not written back: a later change of $VST_PATH still counts.
  EXPECT_TRUE(ListStringSettings(kVstKey).empty());
}

}  // namespace
