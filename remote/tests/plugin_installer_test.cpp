// Installation runs: what reaches the unit's installer command, the copies to its share,
// the documents the store hands over, and the checks of the unit.
#include "win/net_user.h"
#include "win/system_library.h"
#include "win/prompt.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "PelorinXMLRPC.h"
#include "PluginInstaller.h"
#include "DownloadFolder.h"
#include "DownloadedFiles.h"
#include "support/InstallerFixture.h"
#include "test_support.h"

using namespace pelremote;
using remotetest::BoxAnswer;
namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Runs installer_ against a unit whose calls, command runs and refusals can be read back through
// Control(). A test writes its input with PcFile, queues the answers to expected questions in
// boxes_, calls installer_, and then compares the words the unit received, the files on its share,
// the statuses shown by owner_ and the logged errors. StartUnit has to come before anything that
// should reach the unit. The fixture's records grow during a test, so loops clear them or compare
// against an earlier count.
class PluginInstallerTest : public remotetest::InstallerTest {
 protected:
  // The raw command of the last run the unit accepted.
  std::string LastCommand() {
    const auto calls = Control().Calls();
    // Searches from the newest call back, so calls made after the run don't matter. Without any
    // run the result is an empty string.
    for (auto call = calls.rbegin(); call != calls.rend(); ++call)
      if (call->method == "Pelorin::RunUtility") return call->params[0].text;
    return std::string();
  }
};

// The names hold what a shell treats as syntax: spaces, quotes, semicolons, pipes, ampersands and
// command substitution. Each has to reach the unit as one word.
TEST_F(PluginInstallerTest, APlainInstallerIsCopiedAndItsNameArrivesIntact) {
  StartUnit();
  // The second command shows the quoting: the quoted text is closed before the apostrophe, an
  // escaped apostrophe follows, and the quotes open again. A shell joins the three pieces, so
  // "it's; reboot.exe" stays one file name and the semicolon separates nothing.
  const struct {
    std::string name;
    std::string command;  // empty: not checked byte for byte
  } cases[] = {
      {"setup.exe", "forvane.sh 'c:\\My Documents\\di\\setup.exe'"},
      {"it's; reboot.exe", "forvane.sh 'c:\\My Documents\\di\\it'\\''s; reboot.exe'"},
      {"two words.exe", ""},
      {"a;b|c&d.exe", ""},
      {"$(id) `id`.exe", ""},
      {"\"quoted\".exe", ""},
  };
  for (const auto& c : cases) {
    // The whole list is compared below, so statuses of the previous name must not be in it.
    owner_->statuses.clear();
    const std::string file = PcFile(c.name, "installer");
    boxes_ = {{"Copy the downloaded installer '" + file + "' to Pelorin and start it there?", wxID_YES}};
    installer_.RunInstallData(wxString::FromUTF8(file));
    EXPECT_EQ(asked_.back().style, wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(asked_.back().caption, "Forvane");
    const auto runs = Control().Runs();
    ASSERT_FALSE(runs.empty()) << c.name;
    // Exactly two words: a name that had been split would show up here as more words or as a
    // shorter second one.
    EXPECT_EQ(runs.back().words, (Words{"forvane.sh", "c:\\My Documents\\di\\" + c.name})) << c.name;
    EXPECT_EQ(runs.back().status, "");
    if (!c.command.empty()) {
      EXPECT_EQ(LastCommand(), c.command);
    }
    EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/" + c.name)), "installer") << c.name;
    EXPECT_EQ(owner_->statuses, (std::vector<wxString>{"Setting up installation...", "Copying installer to Pelorin...",
                                                       "Starting installer on Pelorin...", "Installer started"}));
  }
  // Six names, six runs: no part of a name was taken as a further command.
  EXPECT_EQ(Control().Runs().size(), std::size(cases));
  EXPECT_TRUE(Control().Refusals().empty());
  EXPECT_TRUE(log_.texts.empty());
  // A copied installer reads no disc: the timer only waits for the end of utility mode.
  EXPECT_TRUE(owner_->cycle.IsRunning());
  EXPECT_EQ(owner_->cycle.GetState(), DiscCycle::kWatchOnly);
  EXPECT_FALSE(owner_->cycle.IsEjectAtEnd());
}

// A downloaded installer goes to the unit only when the user says so, asked once.
TEST_F(PluginInstallerTest, ADownloadedInstallerDeclinedIsNeitherCopiedNorRun) {
  StartUnit();
  const std::string file = PcFile("setup.exe", "installer");
  boxes_ = {{"Copy the downloaded installer '" + file + "' to Pelorin and start it there?", wxID_NO}};
  installer_.RunInstallData(wxString::FromUTF8(file));
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(Control().Count("Pelorin::RunUtility"), 0u);
  EXPECT_FALSE(fs::exists(OnShare("My Documents/di/setup.exe")));
  // Declining is an ordinary outcome: the status ends blank and nothing is logged.
  EXPECT_EQ(owner_->statuses.back(), "");
  EXPECT_TRUE(log_.texts.empty());
}

// The user agrees to the copy here, so it is the name alone that stops the run.
TEST_F(PluginInstallerTest, ANameWithALineBreakIsRefusedAndRunsNothing) {
  StartUnit();
  // Only the start of the question is queued, which is enough to match it; the other tests give
  // the full text where the file's path matters.
  boxes_ = {{"Copy the downloaded installer", wxID_YES}};
  installer_.RunInstallData(wxString::FromUTF8(PcFile("setup.exe\nreboot", "installer")));
  EXPECT_EQ(Control().Count("Pelorin::RunUtility"), 0u);
  ASSERT_EQ(log_.texts.size(), 1u);
  EXPECT_EQ(log_.texts[0], "Unable to run Forvane on Pelorin.\n\nError: a file name holds a control character");
  EXPECT_EQ(owner_->statuses.back(), "");
  // The timer waits for the end of utility mode, and a run that never started has none to wait
  // for.
  EXPECT_FALSE(owner_->cycle.IsRunning());
}

// Each document leads to one run. A chosen installer becomes the last word, an install without a
// file name gets the dummy path in its place, and a validation has no word after --data.
TEST_F(PluginInstallerTest, InstallDataDocumentsGiveTheirCommandLines) {
  StartUnit();
  const std::string setup = PcFile("setup.exe", "installer");
  const std::string quoted = PcFile("it's.exe", "installer");
  const struct {
    const char* name;
    std::string document;
    // What the file chooser returns; empty in the cases that must not open it.
    std::string chosen;
    Words words;
    std::string command;
    // The status the unit was given with the run: empty with a real installer, a fixed text with
    // the dummy path, the product's name for a validation.
    std::string status;
    std::vector<BoxAnswer> boxes;
  } cases[] = {
      {"installer file",
       "<install-data><product>Verb</product><install><installer-file-name>setup.exe</installer-file-name>"
       "</install></install-data>",
       setup,
       {"forvane.sh", "--data=c:\\My Documents\\di\\ihlp12.xml", "c:\\My Documents\\di\\setup.exe"},
       "forvane.sh --data='c:\\My Documents\\di\\ihlp12.xml' 'c:\\My Documents\\di\\setup.exe'",
       "",
       {}},
      {"no installer file name",
       "<install-data><product>Verb</product><install/></install-data>",
       "",
       {"forvane.sh", "--data=c:\\My Documents\\di\\ihlp12.xml", "c:/My Documents/di/dummy"},
       "forvane.sh --data='c:\\My Documents\\di\\ihlp12.xml' \"c:/My Documents/di/dummy\"",
       "Installation in progress",
       {}},
      {"a disc installer without a file name",
       "<install-data><product>Verb</product><install><disc-installer>1</disc-installer></install></install-data>",
       "",
       {"forvane.sh", "--data=c:\\My Documents\\di\\ihlp12.xml", "c:/My Documents/di/dummy"},
       "",
       "Installation in progress",
       {}},
      {"validation",
       "<install-data><product>Verb</product><validate><plugin>a</plugin></validate></install-data>",
       "",
       {"forvane.sh", "--data=c:\\My Documents\\di\\ihlp12.xml"},
       "forvane.sh --data='c:\\My Documents\\di\\ihlp12.xml'",
       "Verb",
       {{"A Remote Control window will now open", wxID_OK}}},
      {"installer named with a quote",
       "<install-data><product>Verb</product><install><installer-file-name>it's.exe</installer-file-name>"
       "</install></install-data>",
       quoted,
       {"forvane.sh", "--data=c:\\My Documents\\di\\ihlp12.xml", "c:\\My Documents\\di\\it's.exe"},
       "",
       "",
       {}},
  };
  for (const auto& c : cases) {
    chosenFile_ = wxString::FromUTF8(c.chosen);
    boxes_.assign(c.boxes.begin(), c.boxes.end());
    owner_->statuses.clear();
    // Runs add up over the cases, so each one is measured against the count before it.
    const std::size_t before = Control().Runs().size();
    installer_.RunInstallData(wxString::FromUTF8(PcFile("ihlp12.xml", c.document)));
    const auto runs = Control().Runs();
    ASSERT_EQ(runs.size(), before + 1) << c.name;
    EXPECT_EQ(runs.back().words, c.words) << c.name;
    EXPECT_EQ(runs.back().status, c.status) << c.name;
    if (!c.command.empty()) {
      EXPECT_EQ(LastCommand(), c.command) << c.name;
    }
    // The document goes to the share unchanged, as --data makes the unit's command read it from
    // there.
    EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/ihlp12.xml")), c.document) << c.name;
    EXPECT_EQ(owner_->statuses.back(), "Installer started") << c.name;
    // Every queued question was asked; one left over means that the expected box never came.
    EXPECT_TRUE(boxes_.empty()) << c.name;
  }
  // Two of the five documents name an installer file, so the chooser opens twice, with the product
  // in its title.
  EXPECT_EQ(chooserTitles_,
            (std::vector<wxString>{"Find the installer file for Verb", "Find the installer file for Verb"}));
  EXPECT_EQ(chooserFilters_[0], "Installer File (*.exe)|*.exe|All (*.*)|*.*");
  EXPECT_EQ(chooserExtensions_, (std::vector<wxString>{"exe", "exe"}));  // the file name's
  EXPECT_TRUE(log_.texts.empty());
  EXPECT_FALSE(owner_->cycle.IsEjectAtEnd());
}

TEST_F(PluginInstallerTest, ARunStopsQuietlyWhenTheChooserIsCancelledOrTheDocumentIsBad) {
  StartUnit();
  // An empty path from the chooser stands for Cancel.
  chosenFile_.clear();
  installer_.RunInstallData(wxString::FromUTF8(
      PcFile("ihlp1.xml",
             "<install-data><product>Verb</product><install><installer-file-name>setup.exe</installer-file-name>"
             "</install></install-data>")));
  EXPECT_TRUE(log_.texts.empty());
  // The upper-case extension still makes it a document: it is refused for its content, not offered
  // for copying as an installer.
  const std::string bad = PcFile("ihlp2.XML", "<not-install-data/>");
  installer_.RunInstallData(wxString::FromUTF8(bad));
  // The single entry belongs to the bad document, as the cancelled run before it logged nothing.
  ASSERT_EQ(log_.texts.size(), 1u);
  EXPECT_EQ(log_.texts[0], "Not a valid install data file: " + bad);
  EXPECT_EQ(Control().Count("Pelorin::RunUtility"), 0u);
  // The chooser comes before the copying, so cancelling leaves no document on the share.
  EXPECT_FALSE(fs::exists(OnShare("My Documents/di/ihlp1.xml")));
  EXPECT_EQ(owner_->statuses.back(), "");
}

TEST_F(PluginInstallerTest, FixersGoOnlyToTheUnitsSystemDrive) {
  StartUnit();
  // Downloaded before in this run: answering No keeps that file, which is still copied.
  const std::string earlier = DownloadFolder::Path().utf8_string() + "/fix.zip";
  ASSERT_TRUE(testsupport::WriteFile(earlier, "fixer"));
  // Registering the file is what brings up the "already downloaded" question. With the answer No
  // nothing is fetched, so no server has to listen at the URL's port.
  DownloadedFiles::Add(wxString::FromUTF8(earlier));
  // On c:, in either case, the drive is dropped and the rest is taken from the root of the share:
  // "C:\Upper" lands in "Upper". A path without a drive is refused just like one on d:, while an
  // empty target falls back to "My Documents/di".
  const struct {
    const char* target;
    const char* landsIn;  // empty: refused
    bool newFolder;       // the copy asks before making the folder
  } cases[] = {
      {"d:\\fixers", nullptr, false},
      {"\\fixers", nullptr, false},
      {"c:\\My Documents\\fixers", "My Documents/fixers/fix.zip", true},
      {"C:\\Upper", "Upper/fix.zip", true},
      {"", "My Documents/di/fix.zip", false},
  };
  for (const auto& c : cases) {
    boxes_ = {{"The fixer file for this plugin 'fix.zip' has already been downloaded", wxID_NO}};
    log_.texts.clear();
    // The question about a new folder is a platform box with its own history and scripted answers,
    // apart from boxes_. Resetting it here makes the count below that of this case alone.
    win::prompts::Reset();
    win::prompts::ScriptAnswers({win::IDYES});
    const bool copied = installer_.DownloadFixer("http://127.0.0.1:9/fix?id=12&file=fix.zip", c.target, nullptr, true);
    EXPECT_EQ(copied, c.landsIn != nullptr) << c.target;
    EXPECT_EQ(win::prompts::History().size(), c.newFolder ? 1u : 0u) << c.target;
    if (c.landsIn) {
      EXPECT_EQ(testsupport::ReadFile(OnShare(c.landsIn)), "fixer") << c.target;
      EXPECT_TRUE(log_.texts.empty()) << c.target;
    } else {
      ASSERT_EQ(log_.texts.size(), 1u) << c.target;
      EXPECT_EQ(log_.texts[0], wxString::Format("Fixers may only be on c:; path '%s'", c.target));
    }
  }
  // A refused fixer stops the run before anything reaches the unit.
  boxes_ = {{"has already been downloaded", wxID_NO}};
  installer_.RunInstallData(wxString::FromUTF8(
      PcFile("ihlp3.xml",
             "<install-data><product>Verb</product><install><fixer-file-url target-dir=\"d:\\fixers\">"
             "http://127.0.0.1:9/fix?id=12&amp;file=fix.zip</fixer-file-url></install></install-data>")));
  EXPECT_FALSE(fs::exists(OnShare("My Documents/di/ihlp3.xml")));
  EXPECT_EQ(Control().Count("Pelorin::RunUtility"), 0u);
  EXPECT_EQ(owner_->statuses[1], "Downloading extra installer information from store.test...");
}

// Joined to the folder's path, ".." would name its parent and an empty name the folder itself.
// Both fail before any question, as does a URL without a file parameter, and the error quotes the
// URL.
TEST_F(PluginInstallerTest, AFixerNameFromTheUrlNeverLeavesTheTemporaryFolder) {
  StartUnit();
  const char* urls[] = {"http://127.0.0.1:9/fix?file=..", "http://127.0.0.1:9/fix?file=", "http://127.0.0.1:9/"};
  for (const char* url : urls) {
    log_.texts.clear();
    EXPECT_FALSE(installer_.DownloadFixer(url, "", nullptr, true)) << url;
    ASSERT_EQ(log_.texts.size(), 1u) << url;
    EXPECT_EQ(log_.texts[0], wxString::Format("There was an error writing to the file: '%s'", url));
  }
}

// The result of RunAction tells whether the file was an action document, not whether the action
// worked: refused and unknown actions still give true.
TEST_F(PluginInstallerTest, ActionDocumentsAreHandledWhateverTheirActionDid) {
  StartUnit();
  const std::string source = PcFile("readme.txt", "read me");
  auto action = [&](const std::string& name, const std::string& act, const std::string& params = "") {
    return wxString::FromUTF8(PcFile(name, "<doc><action>" + act + "</action><params>" + params + "</params></doc>"));
  };
  const std::string copyParams = "<param name=\"from\">" + source + "</param><param name=\"to\">Docs</param>";
  // A file the store never gave is refused, by name.
  boxes_ = {{"The store asked to copy '" + source + "' to Pelorin.", wxID_OK}};
  // The source exists on the PC and is readable; it is refused because DownloadedFiles doesn't
  // hold it yet.
  EXPECT_TRUE(installer_.RunAction(action("copy.xml", "nice-copy", copyParams)));
  EXPECT_EQ(asked_.back().style, wxOK | wxICON_ERROR);
  EXPECT_FALSE(fs::exists(OnShare("Docs/readme.txt")));
  // Copies a download of this run onto the unit's share; ".XML" counts like ".xml".
  DownloadedFiles::Add(wxString::FromUTF8(source));
  // The same parameters succeed once the source is registered, and no question is queued for it.
  EXPECT_TRUE(installer_.RunAction(action("copy.XML", "nice-copy", copyParams)));
  EXPECT_EQ(testsupport::ReadFile(OnShare("Docs/readme.txt")), "read me");

  boxes_ = {{"this version of PelorinRemote is out of date. (pelremote-action='fly')", wxID_OK}};
  EXPECT_TRUE(installer_.RunAction(action("fly.xml", "fly")));
  EXPECT_EQ(asked_.back().caption, "Forvane");
  EXPECT_EQ(asked_.back().style, wxOK | wxICON_ERROR);

  // False leaves the file to other handling: first XML with a different root element, then a file
  // that is no XML at all.
  EXPECT_FALSE(installer_.RunAction(wxString::FromUTF8(PcFile("plain.xml", "<install-data/>"))));
  EXPECT_FALSE(installer_.RunAction(wxString::FromUTF8(source)));

  // Without a unit.
  installer_.SetOwner(owner_.get(), PelorinDescription());
  // One box for each of the two actions below, in the order they run.
  boxes_ = {{"Please select a Pelorin from the list", wxID_OK},
            {"The editor window cannot be opened because no Pelorin has been selected", wxID_OK}};
  EXPECT_TRUE(installer_.RunAction(action("copy.xml", "nice-copy", copyParams)));
  EXPECT_EQ(asked_.back().caption, "Message");
  EXPECT_TRUE(installer_.RunAction(action("editor.xml", "open-editor")));
  EXPECT_EQ(asked_.back().style, wxOK | wxICON_INFORMATION);
}

// The steps build on each other: no unit, a unit that doesn't answer, a ready one, and one in
// utility mode. StartUnit therefore comes in the middle, not first.
TEST_F(PluginInstallerTest, CheckUnitTellsWhatTheDialogShows) {
  EXPECT_EQ(installer_.CheckUnit(), PluginInstaller::kNoUnit);

  // Nobody answers at the unit's address.
  PelorinXMLRPC::Timeouts().connectWaits = 1;
  installer_.SetOwner(owner_.get(), PelorinDescription(1, "Ghost", wxString::FromUTF8(config_.address)));
  EXPECT_EQ(installer_.CheckUnit(), PluginInstaller::kUnreachable);
  ASSERT_EQ(log_.texts.size(), 1u);
  // Only the beginning is compared, as the error text after it depends on the system.
  EXPECT_TRUE(log_.texts[0].StartsWith("Cannot communicate with Pelorin at '" + config_.address + "'.\n\nError: "));
  PelorinXMLRPC::Timeouts() = {};

  StartUnit();
  EXPECT_EQ(installer_.CheckUnit(), PluginInstaller::kReady);
  EXPECT_EQ(installer_.GetPCAddress(), "127.0.0.1");
  // A ready unit has nothing to wait for, so the check must leave the timer alone.
  EXPECT_FALSE(owner_->cycle.IsRunning());

  Control().SetUtilityMode(true);
  boxes_ = {{"Pelorin is already in utility mode.", wxID_NO}};
  EXPECT_EQ(installer_.CheckUnit(), PluginInstaller::kInUtilityMode);
  EXPECT_EQ(asked_.back().style, wxYES_NO | wxICON_QUESTION);
  EXPECT_TRUE(owner_->cycle.IsRunning());
  // Unlike after a copied installer, the disc is to be ejected at the end when the unit was found
  // already in utility mode.
  EXPECT_TRUE(owner_->cycle.IsEjectAtEnd());
  EXPECT_TRUE(installer_.QueryUtilityMode());
}

}  // namespace
