// The viewer launcher with a stand-in viewer that records what it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "win/registry.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "CleanupProcess.h"
#include "DiskSharing.h"
#include "OpenEditor.h"
#include "ProgramOnPath.h"
#include "Prompts.h"
#include "RemoteSettings.h"
#include "support/ProgramsOnPath.h"
#include "support/WxTestSupport.h"
#include "scoped_variable.h"
#include "test_support.h"

using namespace pelremote;
using namespace std::chrono_literals;

namespace {

// The ASSERT inside this void helper ends only the helper: the test records a failure but goes on
// without the value. A null name writes the key's default value.
void SetString(win::HKEY root, const std::string& key, const char* name, const std::string& value) {
  win::HKEY k = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, win::KEY_WRITE, nullptr, &k, nullptr), 0);
  // REG_SZ data is counted with its terminating NUL, hence size() + 1: "auto" is stored as 5
  // bytes.
  win::RegSetValueEx(k, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                     static_cast<win::DWORD>(value.size() + 1));
  win::RegCloseKey(k);
}

// The DWORD twin of SetString. The value is handed over as its 4 raw bytes, so the parameter must
// stay a 32-bit type.
void SetDword(win::HKEY root, const std::string& key, const char* name, std::uint32_t value) {
  win::HKEY k = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, win::KEY_WRITE, nullptr, &k, nullptr), 0);
  win::RegSetValueEx(k, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), 4);
  win::RegCloseKey(k);
}

std::string FakeViewer() { return testsupport::TestBinDir() + "/pelremote-fake-viewer"; }
std::string RecordPath() { return testsupport::WinRoot() + "/fake_viewer.txt"; }

// The viewer runs as a separate process, so its record is polled for every 20 ms, for up to 10 s.
// On a timeout the result is empty, which makes the caller's find() or Field() checks fail instead
// of hanging the test.
std::string WaitForRecord() {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(RecordPath())) return testsupport::ReadFile(RecordPath());
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

// True once the process has exited, even if nobody has reaped it yet. The state letter in /proc
// stat follows the command name in parentheses, and that name may itself hold spaces or
// parentheses, so the last ')' is the one to search for. In "412 (a) b) Z 1" it is at index 9 and
// the state at 11: Z, a zombie, counts as gone. An empty read counts as gone too.
bool Gone(long pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Reads a number from the record's name=value lines: for "pid=412" the digits start after the 3
// letters and the '=', and stol stops at the line's end. The first match wins, even inside a
// longer name. An absent field gives 0, which callers must rule out before using it as a process
// id.
long Field(const std::string& record, const std::string& name) {
  const auto at = record.find(name + "=");
  return at == std::string::npos ? 0 : std::stol(record.substr(at + name.size() + 1));
}

// Runs the launcher with the program-wide prompts replaced: questions are recorded and answered
// from answerYes_, and the file chooser returns chosen_. A test sets these members before calling
// Open.
class ViewerLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    // The replaced hooks capture this fixture, so the originals are kept here and put back in
    // TearDown. Left in place, the hooks would point at a destroyed object in the next test.
    saved_ = Prompts::Current();
    Prompts::Current().askYesNo = [this](wxWindow*, const wxString& text, const wxString& caption) {
      questions_.push_back(caption + "|" + text);
      return answerYes_;
    };
    Prompts::Current().chooseFile = [this](wxWindow*, const wxString&, const wxString&, const wxString&,
                                           const wxString&, const wxString&) { return chosen_; };
    // The environment outlasts a test, and one test switches the mode to "fork", so each starts
    // again from "exit".
    setenv("PELREMOTE_FAKE_VIEWER_MODE", "exit", 1);
  }
  void TearDown() override { Prompts::Current() = saved_; }
  // App Paths keeps a program's full path in the key's default value, hence the null name. A
  // second call replaces the first path.
  void InstallViewer(const std::string& value) {
    SetString(win::HKEY_LOCAL_MACHINE, OpenEditor::kAppPathsKey, nullptr, value);
  }

  Prompts saved_;
  // Each entry is "caption|text", in the order asked.
  std::vector<wxString> questions_;
  bool answerYes_ = false;
  wxString chosen_;
};

// The history key is per host. Its ordinary options must reach the configuration with strings as
// text and DWORDs as decimal, while the stored password, host and user name must stay out: those
// would compete with the connection being opened.
TEST_F(ViewerLauncherTest, ConfigurationCopiesHistoryAndAddsTheConnection) {
  const std::string history = std::string(OpenEditor::kHistoryKey) + "10.0.0.7";
  SetString(win::HKEY_CURRENT_USER, history, "PASSWORD", "secret-from-history");
  SetString(win::HKEY_CURRENT_USER, history, "Host", "elsewhere");
  SetString(win::HKEY_CURRENT_USER, history, "Username_Ext", "u");
  SetDword(win::HKEY_CURRENT_USER, history, "FullScreen", 1);
  SetString(win::HKEY_CURRENT_USER, history, "Scaling", "auto");

  const std::string full = OpenEditor::BuildConfiguration("10.0.0.7", "5900", true).ToStdString();
  EXPECT_NE(full.find("[options]"), std::string::npos) << full;
  EXPECT_NE(full.find("FullScreen=1\n"), std::string::npos) << full;
  EXPECT_NE(full.find("Scaling=auto\n"), std::string::npos) << full;
  EXPECT_EQ(full.find("secret-from-history"), std::string::npos) << full;
  EXPECT_EQ(full.find("elsewhere"), std::string::npos) << full;
  EXPECT_EQ(full.find("Username_Ext"), std::string::npos) << full;
  // Matched as one run, so the section's order counts too: host and port come from the arguments,
  // not from the history's "Host".
  EXPECT_NE(full.find("[connection]\nhost=10.0.0.7\nport=5900\npassword=5d01434324c56311\n"), std::string::npos)
      << full;
  EXPECT_NE(full.find("fitwindow=1\n"), std::string::npos) << full;
  EXPECT_NE(full.find("quality=0xffffffff\n"), std::string::npos) << full;
  EXPECT_NE(full.find("preferred_encoding=0x5\n"), std::string::npos) << full;

  // The password is a setting: the user's value wins over the default.
  RemoteSettings::WriteString("ViewerPassword", "0123456789abcdef");
  const std::string scaled = OpenEditor::BuildConfiguration("10.0.0.8", "5901", false).ToStdString();
  EXPECT_NE(scaled.find("password=0123456789abcdef\n"), std::string::npos) << scaled;
  EXPECT_NE(scaled.find("fitwindow=0\n"), std::string::npos) << scaled;
  EXPECT_EQ(scaled.find("FullScreen"), std::string::npos) << scaled;
}

// Versions before 1.8 use display 1, later ones display 0. "1.10.1" guards the numeric comparison:
// compared as text it would sort before "1.8" and give 1.
TEST_F(ViewerLauncherTest, DisplayFollowsTheVersion) {
  EXPECT_EQ(OpenEditor::DisplayForVersion("127.0.0.1", "1.7.5"), 1);
  EXPECT_EQ(OpenEditor::DisplayForVersion("127.0.0.1", "1.8.1"), 0);
  EXPECT_EQ(OpenEditor::DisplayForVersion("127.0.0.1", "1.10.1"), 0);
  // Nothing answers on 127.0.0.1:52000 in the test: the version cannot be learnt.
  EXPECT_EQ(OpenEditor::DisplayForVersion("127.0.0.1", ""), -1);
}

// The registry value may be wrapped in quotes, which must be stripped before the path is used. A
// path to a file that does not exist counts as no viewer, the same as no value at all.
TEST_F(ViewerLauncherTest, TheViewerIsFoundThroughAppPathsWithoutQuotes) {
  EXPECT_EQ(OpenEditor::FindViewer(), "");
  InstallViewer("\"" + FakeViewer() + "\"");
  EXPECT_EQ(OpenEditor::FindViewer(), FakeViewer());
  InstallViewer(testsupport::WinRoot() + "/missing");
  EXPECT_EQ(OpenEditor::FindViewer(), "");
}

// A viewer this system does not have is said to be missing: no question, no chooser.
TEST_F(ViewerLauncherTest, AMissingViewerFailsAndSaysWhatIsMissing) {
  // Hides any vncviewer the test machine has, for the whole test, so the later successful start
  // can only come from the registry value.
  const remotetest::ProgramsOnPath nothing({});
  OpenEditor launcher;
  PelorinDescription unit(1, "Studio", "10.0.0.7");
  unit.SetInfo("1.8.1", "Pelorin");
  // Yes and a working viewer are ready as answers, so a launcher that did ask would get one and
  // start it; the result 2 and the empty question list show that it did not.
  answerYes_ = true;
  chosen_ = FakeViewer();
  EXPECT_EQ(launcher.Open(unit, false), 2);
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(launcher.Failure().StartsWith("The Pelorin Remote Viewer is not installed on this computer"))
      << launcher.Failure();
  EXPECT_TRUE(launcher.Failure().Contains("tigervnc-viewer")) << launcher.Failure();
  EXPECT_EQ(launcher.IsPending(), 0);
  // Once installed, it is started.
  InstallViewer(FakeViewer());
  // The same launcher is used again: a successful start must clear the failure text of the
  // previous try.
  EXPECT_EQ(launcher.Open(unit, false), 1);
  EXPECT_EQ(launcher.Failure(), "");
  EXPECT_NE(WaitForRecord().find("host=10.0.0.7\nport=5900\n"), std::string::npos);
  // The viewer's end reaches the launcher through the event loop, so the loop has to be pumped;
  // sleeping would not empty the configuration name.
  EXPECT_TRUE(remotetest::PumpUntil([&] { return launcher.ConfigurationFile().empty(); }, 10s));
  // It ended without a window: the wait ends with that, once.
  EXPECT_EQ(launcher.IsPending(), 2);
  EXPECT_EQ(launcher.IsPending(), 0);
}

TEST_F(ViewerLauncherTest, TheViewerGetsAPrivateConfigurationThatIsRemovedWhenItEnds) {
  InstallViewer(FakeViewer());
  OpenEditor launcher;
  // The suffix 3 asks for port 5900 + 3 = 5903. Version 1.7.5 alone would mean display 1 and port
  // 5901, so the port tells which of the two was used.
  PelorinDescription unit(1, "Studio", "10.0.0.7:3");
  unit.SetInfo("1.7.5", "Pelorin");
  ASSERT_EQ(launcher.Open(unit, true), 1);
  // Copied now because the launcher forgets the name once the viewer ends, and the file's removal
  // is checked by this name at the end.
  const wxString config = launcher.ConfigurationFile();
  EXPECT_TRUE(wxFileName(config).GetFullName().StartsWith("pelremote"));
  EXPECT_EQ(launcher.IsPending(), 1);

  const std::string record = WaitForRecord();
  EXPECT_NE(record.find("arg=-config\narg=" + config.ToStdString() + "\n"), std::string::npos) << record;
  // The mode is recorded by the viewer while it runs: the file holds the password, so only its
  // owner may read or write it.
  EXPECT_NE(record.find("config-mode=600\n"), std::string::npos) << record;
  // The display suffix wins over the version, and leaves the host.
  EXPECT_NE(record.find("[connection]\nhost=10.0.0.7\nport=5903\n"), std::string::npos) << record;
  EXPECT_NE(record.find("fitwindow=1\n"), std::string::npos) << record;

  // The viewer has ended: its configuration is gone with it.
  EXPECT_TRUE(remotetest::PumpUntil([&] { return launcher.ConfigurationFile().empty(); }, 10s));
  EXPECT_FALSE(wxFileExists(config));
}

TEST_F(ViewerLauncherTest, CancelKillsTheViewersWholeGroup) {
  InstallViewer(FakeViewer());
  // In this mode the viewer also records a child of its own. Killing the viewer alone would leave
  // that child running.
  setenv("PELREMOTE_FAKE_VIEWER_MODE", "fork", 1);
  OpenEditor launcher;
  PelorinDescription unit(1, "Studio", "10.0.0.7");
  unit.SetInfo("1.8.1", "Pelorin");
  ASSERT_EQ(launcher.Open(unit, false), 1);
  const std::string record = WaitForRecord();
  const long viewer = Field(record, "pid");
  const long child = Field(record, "child");
  // Field gives 0 for a missing entry, and there is no /proc/0, so without these two checks the
  // wait at the end would succeed without proving anything.
  ASSERT_GT(viewer, 0);
  ASSERT_GT(child, 0);
  const wxString config = launcher.ConfigurationFile();
  launcher.Cancel();
  // Checked before any pumping: Cancel itself must end the wait and remove the file, not the later
  // news of the viewer's death.
  EXPECT_EQ(launcher.IsPending(), 0);
  EXPECT_FALSE(wxFileExists(config));
  // The viewer is reaped (which ends its process object); its child is at least dead.
  EXPECT_TRUE(remotetest::PumpUntil(
      [&] { return !std::filesystem::exists("/proc/" + std::to_string(viewer)) && Gone(child); }, 10s));
}

// Where the registry names no viewer, the vncviewer on PATH is started as Linux viewers
// are: the unit as host::port and the password in a private file, gone when it ends. Its
// window counts by its own title too.
TEST_F(ViewerLauncherTest, AViewerOnPathGetsTheUnitAndAPasswordFile) {
  // Puts the fake viewer on PATH under the name the launcher looks for.
  const remotetest::ProgramsOnPath viewers({{"vncviewer", "pelremote-fake-viewer"}});
  EXPECT_EQ(OpenEditor::FindViewerOnPath(), viewers.Folder() + "/vncviewer");
  OpenEditor launcher;
  // No version is set: the suffix already gives the display, so none has to be learnt from the
  // unit.
  PelorinDescription unit(1, "Studio", "10.0.0.7:3");
  ASSERT_EQ(launcher.Open(unit, false), 1);
  // On this route ConfigurationFile names the password file, which has the same lifetime as a
  // configuration.
  const wxString passwordFile = launcher.ConfigurationFile();
  ASSERT_FALSE(passwordFile.empty());
  const std::string record = WaitForRecord();
  // The double colon makes vncviewer take 5903 as a port; after a single colon a number is
  // normally a display.
  EXPECT_NE(record.find("arg=-passwd\narg=" + passwordFile.ToStdString() + "\narg=10.0.0.7::5903\n"), std::string::npos)
      << record;
  EXPECT_NE(record.find("passwd-mode=600\npasswd-hex=5d01434324c56311\n"), std::string::npos) << record;
  EXPECT_TRUE(remotetest::PumpUntil([&] { return launcher.ConfigurationFile().empty(); }, 10s));
  EXPECT_FALSE(wxFileExists(passwordFile));
  EXPECT_EQ(launcher.IsPending(), 2);
}

TEST_F(ViewerLauncherTest, AProgramThatCannotStartIsAFailure) {
  InstallViewer(testsupport::WinRoot());  // a folder, not a program
  answerYes_ = true;
  chosen_ = testsupport::WinRoot();
  OpenEditor launcher;
  PelorinDescription unit(1, "Studio", "10.0.0.7");
  unit.SetInfo("1.8.1", "Pelorin");
  // wxWidgets logs a failed start; the object silences that until the test ends.
  wxLogNull quiet;
  EXPECT_EQ(launcher.Open(unit, false), 2);
  EXPECT_TRUE(launcher.ConfigurationFile().empty());
  // A failed start must leave no configuration behind, since no viewer's end will come to remove
  // it. The check needs TMPDIR to be set to a folder nothing else writes to.
  EXPECT_TRUE(std::filesystem::is_empty(std::string(getenv("TMPDIR"))));
}

}  // namespace

namespace {

// The share's name changes at 1.8, and the two forms differ in their blanks: the text keeps them,
// the URL encodes them as %20.
TEST(DiskSharingTest, ShareTextFollowsTheVersionAndAMissingOpenerIsNamed) {
  remotetest::StartConsoleToolkit();
  const struct {
    const char* version;
    const char* address;
    const char* text;
    const char* url;
  } cases[] = {
      {"1.7.9", "10.0.0.7", "10.0.0.7\\\"Hard Drive", "smb://10.0.0.7/Hard%20Drive"},
      {"1.8.20090115", "10.0.0.7", "10.0.0.7\\\"Studio HD", "smb://10.0.0.7/Studio%20HD"},
      // A typed editor screen is no part of the share's address.
      {"1.8.20090115", "10.0.0.7:1", "10.0.0.7\\\"Studio HD", "smb://10.0.0.7/Studio%20HD"},
  };
  for (const auto& c : cases) {
    PelorinDescription unit(1, "Studio", c.address);
    unit.SetInfo(c.version, "Pelorin");
    EXPECT_EQ(DiskSharing::SharePathText(unit), c.text) << c.version;
    EXPECT_EQ(DiskSharing::ShareUrl(unit), c.url) << c.version;
  }
  // No opener on this system: said, naming the package, and nothing is awaited.
  const remotetest::ProgramsOnPath nothing({});
  PelorinDescription unit(1, "Studio", "10.0.0.7");
  unit.SetInfo("1.8.1", "Pelorin");
  DiskSharing drive(nullptr);
  EXPECT_EQ(drive.Open(unit), 2);
  // The message shows the address for a person to read, with a plain blank where ShareUrl has %20.
  EXPECT_TRUE(drive.Failure().Contains("smb://10.0.0.7/Studio HD")) << drive.Failure();
  EXPECT_TRUE(drive.Failure().Contains("xdg-utils")) << drive.Failure();
  EXPECT_EQ(drive.IsPending(), 0);
}

// An opener that is there but cannot run: the question has Yes and No; Yes tries again.
TEST(DiskSharingTest, AnOpenerThatWontStartIsAskedAboutWithYesAndNo) {
  remotetest::StartConsoleToolkit();
  const remotetest::ProgramsOnPath openers({});
  ASSERT_TRUE(testsupport::WriteFile(openers.Folder() + "/xdg-open", "not a program\n"));
  const Prompts saved = Prompts::Current();
  std::vector<wxString> asked;
  // Says Yes to the first question (1 < 2) and No to the second (2 < 2 is false), so exactly two
  // equal questions are expected. A launcher that ignored No would keep asking.
  Prompts::Current().askYesNo = [&](wxWindow*, const wxString& text, const wxString& caption) {
    asked.push_back(caption + "|" + text);
    return asked.size() < 2;
  };
  PelorinDescription unit(1, "Studio", "10.0.0.7");
  unit.SetInfo("1.8.1", "Pelorin");
  DiskSharing drive(nullptr);
  EXPECT_EQ(drive.Open(unit), 2);
  // There is no fixture here to restore the prompts, and the hook refers to the local list, so it
  // is taken out as soon as Open returns.
  Prompts::Current() = saved;
  EXPECT_EQ(asked,
            (std::vector<wxString>(2, "Oramel Remote Control|Startup failed - xdg-open won't start. Try again?")));
  EXPECT_TRUE(drive.Failure().Contains("xdg-open could not be started")) << drive.Failure();
  EXPECT_EQ(drive.IsPending(), 0);
}

}  // namespace

namespace {

// A child that exits at once can be reported from inside the launch itself.
TEST(CleanupProcessTest, AChildThatEndsAtOnceIsForgottenOnceAndNeverTouchedAfter) {
  remotetest::StartConsoleToolkit();
  // Whether the child's end is seen during the launch or after it depends on timing; many rounds
  // make both orders likely.
  for (int round = 0; round < 100; ++round) {
    // Launch fills this pointer, and it turns null again when the process object is finished with,
    // which is what the wait below looks for.
    CleanupProcess* process = nullptr;
    int ends = 0;
    ASSERT_TRUE(CleanupProcess::Launch({"/bin/true"}, &process, [&](int) { ++ends; })) << round;
    ASSERT_TRUE(remotetest::PumpUntil([&] { return process == nullptr; }, 30s)) << round;
    EXPECT_EQ(ends, 1) << round;
  }
}

// The viewer and the opener are the person's programs: the desktop's environment, without
// the loader's variables whoever started us set for their own libraries.
TEST(CleanupProcessTest, TheStartedProgramGetsNoLoaderVariables) {
  remotetest::StartConsoleToolkit();
  const std::string folder = testsupport::WinRoot() + "/started";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/dump-environment";
  testsupport::WriteFile(program, "#!/bin/sh\n/usr/bin/env > \"$1\"\n");
  // The script is started directly, so it needs the execute permission.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const testsupport::ScopedVariable libraries("LD_LIBRARY_PATH", "/opt/host/lib");
  const testsupport::ScopedVariable preload("LD_PRELOAD", "");
  // The control: an ordinary variable must get through, or passing an empty environment would
  // satisfy the test as well.
  const testsupport::ScopedVariable kept("PELORIN_DESKTOP_SETTING", "kept");
  CleanupProcess* process = nullptr;
  ASSERT_TRUE(CleanupProcess::Launch({program, folder + "/environment"}, &process));
  // The dump is read only after the program has ended, when the file is complete.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return process == nullptr; }, 30s));
  // The added newline lets the searches match the first line as well. Searching for "\nLD_" finds
  // only names that begin so, and not one that merely contains LD_, such as OLD_PATH.
  const std::string environment = "\n" + testsupport::ReadFile(folder + "/environment");
  EXPECT_NE(environment.find("\nPELORIN_DESKTOP_SETTING=kept\n"), std::string::npos) << environment;
  EXPECT_EQ(environment.find("\nLD_"), std::string::npos) << environment;
}

// A program of the name in a folder another user can write is passed over for the next
// folder's; with none other, none is found.
TEST(ProgramOnPathTest, PassesOverAProgramAnotherUserCouldChange) {
  const std::string root = testsupport::WinRoot();
  // Both folders get the same program with the same owner-only permissions, so only the folder's
  // own mode can decide between them.
  for (const std::string& folder : {root + "/shared", root + "/own"}) {
    std::filesystem::create_directories(folder);
    testsupport::WriteFile(folder + "/xdg-open", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
  }
  // Set explicitly, because the umask would normally take the write permission for others away
  // when the folder is created.
  std::filesystem::permissions(root + "/shared", std::filesystem::perms::all);
  {
    // The shared folder comes first, so a plain PATH search would stop there. The block puts the
    // old PATH back before the second case sets its own.
    const testsupport::ScopedVariable path("PATH", (root + "/shared:" + root + "/own").c_str());
    EXPECT_EQ(pelremote::ProgramOnPath("xdg-open").utf8_string(), root + "/own/xdg-open");
  }
  const testsupport::ScopedVariable path("PATH", (root + "/shared").c_str());
  EXPECT_TRUE(pelremote::ProgramOnPath("xdg-open").empty());
}

}  // namespace
