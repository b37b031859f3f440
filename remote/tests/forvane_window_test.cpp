// The Forvane dialog on the test display: the unit check from the event loop and the page
// it leads to, the store page's query, files the store hands over run after the browser's
// callback, closing with the disc in use, and the main window's one dialog at a time.
#include "win/prompt.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/testing/volumes.h"
#include "win/volume.h"
#include "win/testing/web_browser.h"
#include "win/web_browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/statusbr.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include "BuildInfo.h"
#include "DownloadedFiles.h"
#include "InstallPlugins.h"
#include "MainFrame.h"
#include "RemoteSettings.h"
#include "TavistoWindow.h"
#include "http/HttpServer.h"
#include "wxActiveXEvent.h"
#include "support/InstallerFixture.h"
#include "support/RecordingLaunchers.h"
#include "support/WxTestSupport.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"
#include "testing/PcShares.h"

using namespace pelremote;
using namespace std::chrono_literals;
using remotetest::BoxAnswer;

namespace {

// Drives the dialog and the main window against a simulated unit and a local HTTP server that
// plays the store. The fixture points the StoreHost setting at that server before the window is
// made; a test then starts a dialog for a unit and pumps the event loop until a page, a message
// box or a call count shows the awaited state. Answers to message boxes are queued in boxes_
// before the step that asks, errors collect in log_, and Control() counts what the unit was asked.
// Waits pair their condition with Idle() where a posted step could still be queued.
constexpr char kAlreadyInstalling[] = "Pelorin is already in utility mode";

// QueryInterface hands back a counted reference, so the text is copied out before Release. A
// control without the scripted interface gives an empty string, which makes the page checks fail
// instead of crashing the test.
std::string Location(TavistoWindow* browser) {
  win::IScriptedBrowser* scripted = nullptr;
  browser->Control()->QueryInterface(win::IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted));
  if (!scripted) return std::string();
  const std::string location = scripted->Location();
  scripted->Release();
  return location;
}

// Works as Location does, but takes the text of the shown document. The tests need it where the
// address alone cannot tell what the page says.
std::string ShownHtml(TavistoWindow* browser) {
  win::IScriptedBrowser* scripted = nullptr;
  browser->Control()->QueryInterface(win::IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted));
  if (!scripted) return std::string();
  const std::string html = scripted->Html();
  scripted->Release();
  return html;
}

// The size test has to come first: with a text shorter than the ending the subtraction would wrap
// round, and compare would throw for a start beyond the text.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

simhttp::Response Xml(const std::string& body) {
  simhttp::Response response;
  response.headers = {{"Content-Type", "application/xml"}};
  response.body = body;
  return response;
}

// A plain function because the dialog takes a callback with an untyped argument. The argument must
// point to an int that outlives the dialog, so the tests wait for the dialog to go before their
// counter leaves scope.
void CountClose(void* count) { ++*static_cast<int*>(count); }

class ForvaneWindowTest : public remotetest::InstallerTest {
 protected:
  bool StartToolkit() override { return remotetest::StartGuiToolkit(); }
  void SetUp() override {
    InstallerTest::SetUp();
    // A skip in the base SetUp returns only from that function. Without this check the rest would
    // go on to make windows with no display to put them on.
    if (IsSkipped()) return;
    ASSERT_TRUE(server_.Started());
    ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
    // Host and port together, in the form in which they later appear in page addresses, so that
    // OnStorePage can compare them as text.
    store_ = server_.Address() + ":" + std::to_string(server_.Port());
    RemoteSettings::WriteString("StoreHost", wxString::FromUTF8(store_));
    frame_ = new MainFrame(nullptr, ID_FRAME, "Oramel Remote Control");
    // The viewer launcher only records into opened_, so a test can count the editors opened
    // without starting a program. It holds a pointer to the vector, which therefore has to outlive
    // the window.
    frame_->SetLaunchers(std::make_unique<remotetest::RecordingViewer>(&opened_),
                         std::make_unique<remotetest::NoDrive>());
    // Two documents shared by several tests: one that opens the editor, and one whose install data
    // holds only a validate element, so handing it over starts no installer.
    server_.Serve("/doc/open.xml", Xml("<doc><action>open-editor</action></doc>"));
    server_.Serve("/doc/install.xml", Xml("<install-data><product>Verb</product><validate/></install-data>"));
  }
  void TearDown() override {
    // A test that has already destroyed or closed the main window must set frame_ to null, or this
    // would destroy it a second time.
    if (frame_) frame_->Destroy();
    // Destroying a top-level window only schedules its deletion, which happens while events are
    // pumped. The windows have to be gone before the base class takes down what they use.
    remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5s);
    InstallerTest::TearDown();
  }

  PelorinDescription Unit(const std::string& version = "1.8.20090115") const {
    PelorinDescription unit(1, "Studio", wxString::FromUTF8(config_.address));
    unit.SetInfo(wxString::FromUTF8(version), "Pelorin");
    return unit;
  }
  // The main window is the parent and owns the dialog. dialog_ is a plain pointer that dangles
  // once the dialog has gone, so tests watch its end through a wxWeakRef.
  InstallPlugins* Open(const PelorinDescription& unit) {
    dialog_ = new InstallPlugins(frame_, 10000, "Oramel Remote Control - Forvane");
    dialog_->Start(unit);
    dialog_->Show();
    return dialog_;
  }
  std::string Page() { return Location(dialog_->Browser()); }
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix. The question mark is part of it: the store without a query does not count.
  bool OnStorePage() { return Page().rfind("http://" + store_ + "?", 0) == 0; }
  // Call it only once OnStorePage() holds. It cuts the prefix off by length without looking at it,
  // and substr throws when the address is shorter than that.
  std::string StoreQuery() { return simhttp::DecodeStoreQuery(Page().substr(("http://" + store_ + "?").size())); }
  wxString Status() { return dialog_->StatusBar()->GetStatusText(0); }
  // Hands over the store's file at `path` as a click on a forvane link would.
  void HandOver(const std::string& path) {
    dialog_->Browser()->OpenUrl(wxString::FromUTF8("forvane://" + store_ + path));
  }
  // The file is handled in a posted step, so a counter or an emptied boxes_ may be seen while more
  // work is queued. Waiting for this as well lets the checks that follow see the finished state.
  bool Idle() { return !wxTheApp->HasPendingEvents(); }

  simhttp::HttpServer server_{"127.0.0.1"};
  std::string store_;
  MainFrame* frame_ = nullptr;
  InstallPlugins* dialog_ = nullptr;
  std::vector<std::string> opened_;
};

TEST_F(ForvaneWindowTest, TheUnitCheckRunsFromTheEventLoopAndChoosesThePage) {
  // The store is told the program version with the build date appended after a dot; the expected
  // queries are built from the same two sources, so they hold for a build of any day.
  const std::string programVersion = std::string(kProgramVersion) + "." + BuildDate();
  struct Row {
    const char* what;
    std::function<PelorinDescription()> unit;
    std::string page;   // the local page shown after the check, or "" for the store
    std::string query;  // the store's query text
    bool reported;      // the check reports that the unit did not answer
  };
  const Row rows[] = {
      {"no unit selected", [] { return PelorinDescription(); }, "", "version=&rt=" + programVersion + "&ison=1", false},
      {"a ready 2.0 unit",
       [this] {
         StartUnit("2.0");
         return Unit("2.0");
       },
       "", "version=2.0&rt=" + programVersion + "&ison=1", false},
      {"a unit that does not answer", [this] { return Unit(); }, "/HTML/error_pelorin_connection_failed.htm", "", true},
      {"a unit already installing",
       [this] {
         StartUnit();
         Control().SetUtilityMode(true);
         boxes_ = {{kAlreadyInstalling, wxID_NO}};
         return Unit();
       },
       "/HTML/error_already_installing.htm", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The unit of the row before must be gone: a row that starts none relies on unit_ being null
    // and on nobody answering.
    unit_.reset();
    log_.texts.clear();
    // A new address for each row, set before row.unit() runs, because both StartUnit and Unit take
    // the address from config_.
    config_.address = simunit::AllocateUnitAddress();
    Open(row.unit());
    // Posted: the dialog shows its start page before the check blocks.
    EXPECT_TRUE(EndsWith(Page(), "/HTML/index.htm")) << Page();
    // Only the rows that started a unit have a call counter. Zero here shows that Start has posted
    // the check and not yet made it.
    if (unit_) {
      EXPECT_EQ(Control().Count("Pelorin::IsUtilityMode"), 0u);
    }
    EXPECT_TRUE(log_.texts.empty());

    // The start page is left in each row, whether for the store or for a local error page, so
    // leaving it marks the end of the check.
    ASSERT_TRUE(remotetest::PumpUntil([&] { return !EndsWith(Page(), "/HTML/index.htm"); }, 20s)) << Page();
    if (row.page.empty()) {
      ASSERT_TRUE(OnStorePage()) << Page();
      EXPECT_EQ(StoreQuery(), row.query);
      // The store page finished loading: its status is cleared.
      EXPECT_EQ(Status(), "");
    } else {
      EXPECT_TRUE(EndsWith(Page(), row.page)) << Page();
    }
    // Only the unit that was installing already leaves the disc in use, since it may still be
    // reading from it. The other rows must not start it.
    EXPECT_EQ(dialog_->Disc().IsRunning(), row.page == "/HTML/error_already_installing.htm");
    if (row.reported) {
      ASSERT_EQ(log_.texts.size(), 1u);
      EXPECT_TRUE(log_.texts[0].StartsWith("Cannot communicate with Pelorin at '" +
                                           wxString::FromUTF8(config_.address) + "'.\n\nError: "))
          << log_.texts[0];
    } else {
      EXPECT_TRUE(log_.texts.empty());
    }
    // The row with the installing unit leaves this running. It is stopped by hand because Destroy,
    // unlike Close, sends no close event in which the dialog could deal with it.
    dialog_->Disc().StopDiscTimer();
    // The weak reference turns null when the window is really deleted, which is later than the
    // call to Destroy. The next row must not start beside a dialog that is half gone.
    wxWeakRef<InstallPlugins> held(dialog_);
    dialog_->Destroy();
    ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, 5s));
  }
}

TEST_F(ForvaneWindowTest, TheStatusLineShowsItsTextAfterTwoSpacesUntilAPageCompletes) {
  Open(PelorinDescription());
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage(); }, 10s));
  // The two leading spaces belong to a text that is shown; clearing the status gives a truly empty
  // line and not two blanks.
  dialog_->SetStatus("Working");
  EXPECT_EQ(Status(), "  Working");
  dialog_->SetStatus("");
  EXPECT_EQ(Status(), "");
  dialog_->SetStatus("Working");
  // No pumping is needed before the check: the scripted browser completes the page within OpenUrl,
  // and the completion clears the status.
  dialog_->Browser()->OpenUrl(LocalPageUrl("HTML/index.htm"));
  EXPECT_EQ(Status(), "");
}

TEST_F(ForvaneWindowTest, FilesFromTheStoreRunAfterTheBrowsersCallbackHasReturned) {
  StartUnit();
  Open(Unit());
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
  const std::string storePage = Page();
  struct Row {
    const char* what;
    bool utilityMode;
    const char* path;
    std::vector<BoxAnswer> boxes;
    std::size_t editorsOpened;
  };
  const Row rows[] = {
      {"an action document", false, "/doc/open.xml", {}, 1},
      {"an action document while the unit installs", true, "/doc/open.xml", {}, 1},
      {"install data while the unit installs, Yes", true, "/doc/install.xml", {{kAlreadyInstalling, wxID_YES}}, 1},
      {"install data while the unit installs, No", true, "/doc/install.xml", {{kAlreadyInstalling, wxID_NO}}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    opened_.clear();
    Control().SetUtilityMode(row.utilityMode);
    // The count only grows over the rows, so each row compares with its value just before the
    // hand-over.
    const std::size_t asked = Control().Count("Pelorin::IsUtilityMode");
    boxes_.assign(row.boxes.begin(), row.boxes.end());
    HandOver(row.path);
    // The browser stays on the store, and nothing has run inside its callback.
    EXPECT_EQ(Page(), storePage);
    // These checks come straight after HandOver, before any event is pumped. A file run inside the
    // browser's callback would already have asked the unit or opened an editor.
    EXPECT_EQ(Control().Count("Pelorin::IsUtilityMode"), asked);
    EXPECT_TRUE(opened_.empty());
    // All three parts are needed: the unit was asked again, the scripted box was answered, and no
    // posted step is left that could still open an editor.
    ASSERT_TRUE(remotetest::PumpUntil(
        [&] { return Control().Count("Pelorin::IsUtilityMode") > asked && boxes_.empty() && Idle(); }, 10s));
    // An installing unit holds up install data but not an action document: the editor opens
    // without a question for the latter, and for the former only after Yes.
    EXPECT_EQ(opened_.size(), row.editorsOpened);
    EXPECT_TRUE(Control().Runs().empty());
  }
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(ForvaneWindowTest, WithoutAUnitFilesAreNeitherCheckedNorRun) {
  Open(PelorinDescription());
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
  const struct {
    const char* path;
    const char* box;
  } rows[] = {
      {"/doc/open.xml", "The editor window cannot be opened because no Pelorin has been selected."},
      {"/doc/install.xml", "Please select a Pelorin from the list"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    asked_.clear();
    boxes_ = {{row.box, wxID_OK}};
    HandOver(row.path);
    ASSERT_TRUE(remotetest::PumpUntil([this] { return boxes_.empty() && Idle(); }, 10s));
    // The message expected in the row is the only one. A second box would mean that the file went
    // further after the refusal.
    ASSERT_EQ(asked_.size(), 1u);
  }
  // No needless "Cannot communicate" error for the empty host, and nothing asked for.
  EXPECT_TRUE(log_.texts.empty());
  EXPECT_TRUE(chooserTitles_.empty());
  // One download for each of the two rows. The unit is missing, yet the documents are still
  // fetched, because their content decides which message is shown.
  EXPECT_EQ(server_.Requests().size(), 2u);

  // Closing asks no unit to let go of a share.
  wxWeakRef<InstallPlugins> held(dialog_);
  dialog_->Close();
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, 5s));
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(ForvaneWindowTest, AnInstallHandedOverFromTheStoreStartsTheInstaller) {
  StartUnit();
  Open(Unit());
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
  simhttp::Response fixer;
  fixer.headers = {{"Content-Type", "application/zip"}};
  fixer.body = "fixer";
  server_.Serve("/fix", fixer);
  // The ampersand is escaped because the address stands inside XML. Once read it is a plain one,
  // and the name the fixer gets on the share, fix.zip, comes from the file parameter and not from
  // the path /fix.
  server_.Serve("/doc/verb.xml",
                Xml("<install-data><product>Verb</product><install>"
                    "<installer-file-name>setup.exe</installer-file-name><fixer-file-url>" +
                    server_.Url("/fix?id=12&amp;file=fix.zip") + "</fixer-file-url></install></install-data>"));
  // Answers the file chooser, so the installer named in the document is taken from the PC and no
  // window waits for a person.
  chosenFile_ = wxString::FromUTF8(PcFile("setup.exe", "installer"));
  HandOver("/doc/verb.xml");
  ASSERT_TRUE(remotetest::PumpUntil([this] { return !Control().Runs().empty() && Idle(); }, 20s));

  EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/setup.exe")), "installer");
  EXPECT_EQ(testsupport::ReadFile(OnShare("My Documents/di/fix.zip")), "fixer");
  ASSERT_EQ(Control().Runs().size(), 1u);
  const std::vector<std::string> words = Control().Runs()[0].words;
  // The command has three words: the script, the data file and the installer. The middle of the
  // data file's name differs from run to run, so only its start and its ending are compared.
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "forvane.sh");
  EXPECT_EQ(words[1].rfind("--data=c:\\My Documents\\di\\ihlp", 0), 0u) << words[1];
  EXPECT_TRUE(EndsWith(words[1], ".xml")) << words[1];
  // The same file that was found on the share above, now named by the path the unit uses for it.
  EXPECT_EQ(words[2], "c:\\My Documents\\di\\setup.exe");
  EXPECT_EQ(Status(), "  Installer started");
  EXPECT_EQ(opened_, std::vector<std::string>{config_.address});
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(ForvaneWindowTest, ClosingWhileTheUnitMayUseTheDiscAsksFirst) {
  StartUnit();
  Control().SetUtilityMode(true);
  // Answering No to this leads to the error page and leaves the disc running, which is the state
  // in which closing has to ask.
  boxes_ = {{kAlreadyInstalling, wxID_NO}};
  Open(Unit());
  ASSERT_TRUE(remotetest::PumpUntil([this] { return !EndsWith(Page(), "/HTML/index.htm") && Idle(); }, 10s));
  ASSERT_TRUE(dialog_->Disc().IsRunning());
  int notes = 0;
  dialog_->SetCloseNotification(&CountClose, &notes);
  wxWeakRef<InstallPlugins> held(dialog_);

  boxes_ = {{"Are you sure you want to force the installation to quit?", wxID_NO}};
  dialog_->Close();
  // A dialog that was wrongly destroyed would still exist right after Close and go only while
  // events are pumped, so the loop runs before the reference is looked at.
  remotetest::PumpUntil([this] { return Idle(); }, 1s);
  ASSERT_TRUE(held);
  EXPECT_TRUE(dialog_->IsShown());
  // No means nothing has happened yet: the owner is not told of a close, and the unit keeps the
  // share.
  EXPECT_EQ(notes, 0);
  EXPECT_EQ(Control().Count("Pelorin::UnmountShare"), 0u);

  boxes_ = {{"Are you sure you want to force the installation to quit?", wxID_YES}};
  dialog_->Close();
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, 5s));
  EXPECT_EQ(notes, 1);
  // A forced quit lets go of the share on the unit first.
  EXPECT_EQ(Control().Count("Pelorin::UnmountShare"), 1u);
}

TEST_F(ForvaneWindowTest, ActionDocumentsFromTheStoreCopyOpenAndRefuse) {
  StartUnit();
  Open(Unit());
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
  const std::string source = PcFile("readme.txt", "read me");
  // Copying is allowed by this list. The private file made next exists just as well but is never
  // added, so its refusal comes from the list and not from a missing file.
  DownloadedFiles::Add(wxString::FromUTF8(source));  // as the store's download of this run
  const std::string privateFile = PcFile("private/id_key", "secret");
  // Holds other text than the source, so a replacement despite the answer No would show in the
  // contents.
  testsupport::WriteFile(OnShare("Old/readme.txt"), "kept");
  const std::string chosen = testsupport::WinRoot() + "/unit-share/Chosen";
  std::filesystem::create_directories(chosen);
  Prompts::Current().chooseFolder = [&](wxWindow*, const wxString&, const wxString&) {
    return wxString::FromUTF8(chosen);
  };
  // Builds a copy document. A flag is a parameter of that name with the value 1, and without a
  // third argument the file is the one listed as downloaded.
  const auto copy = [&](const std::string& to, const std::string& flag, const std::string& from = "") {
    std::string params =
        "<param name='from'>" + (from.empty() ? source : from) + "</param><param name='to'>" + to + "</param>";
    if (!flag.empty()) params += "<param name='" + flag + "'>1</param>";
    return "<doc><action>nice-copy</action><params>" + params + "</params></doc>";
  };
  // Two kinds of question are kept apart: shellAnswers go to the copy function of the platform,
  // boxes to the message boxes of the program itself.
  struct Row {
    const char* what;
    std::string document;
    std::vector<int> shellAnswers;  // the platform copy's own questions
    std::size_t shellQuestions;
    std::vector<BoxAnswer> boxes;
    std::string copied;  // where the file is then found, "" for nowhere new
    std::string contents;
    std::size_t editorsOpened;
  };
  const Row rows[] = {
      {"a plain copy", copy("Docs", ""), {}, 0, {}, OnShare("Docs/readme.txt"), "read me", 0},
      {"ask before replacing, No",
       copy("Old", "ask-replace"),
       {win::IDNO},
       1,
       {},
       OnShare("Old/readme.txt"),
       "kept",
       0},
      {"confirm a new folder, Yes",
       copy("New", "confirmFolderCreation"),
       {win::IDYES},
       1,
       {},
       OnShare("New/readme.txt"),
       "read me",
       0},
      {"the folder chosen by the user", copy("Docs", "override-to"), {}, 0, {}, chosen + "/readme.txt", "read me", 0},
      {"a file the store never gave",
       copy("Stolen", "", privateFile),
       {},
       0,
       {{"The store asked to copy '" + privateFile +
             "' to Pelorin. Only files downloaded from the store or on the "
             "installation disc can be copied, so nothing was copied.",
         wxID_OK}},
       "",
       "",
       0},
      {"open the editor", "<doc><action>open-editor</action></doc>", {}, 0, {}, "", "", 1},
      {"an action this program does not know",
       "<doc><action>fly</action></doc>",
       {},
       0,
       {{"this version of PelorinRemote is out of date. (pelremote-action='fly')", wxID_OK}},
       "",
       "",
       0},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A path of its own for each document, /doc/action1.xml for the first, so no row can be given
    // the document of another.
    const std::string path = "/doc/action" + std::to_string(++n) + ".xml";
    server_.Serve(path, Xml(row.document));
    opened_.clear();
    // Clears the history of the row before, so that the number of questions compared below is this
    // row's alone. The answers are scripted after it.
    win::prompts::Reset();
    win::prompts::ScriptAnswers(row.shellAnswers);
    boxes_.assign(row.boxes.begin(), row.boxes.end());
    const std::size_t asked = Control().Count("Pelorin::IsUtilityMode");
    HandOver(path);
    // The unit is asked about its mode for each document, also for one that is then refused, so
    // the count serves as the sign that the row was handled.
    ASSERT_TRUE(remotetest::PumpUntil(
        [&] { return Control().Count("Pelorin::IsUtilityMode") > asked && boxes_.empty() && Idle(); }, 10s));
    EXPECT_EQ(win::prompts::History().size(), row.shellQuestions);
    if (!row.copied.empty()) {
      EXPECT_EQ(testsupport::ReadFile(row.copied), row.contents);
    }
    EXPECT_EQ(opened_.size(), row.editorsOpened);
  }
  EXPECT_TRUE(Control().Runs().empty());
  EXPECT_TRUE(log_.texts.empty());
  // The refusal comes before anything is made on the unit: not even the target folder exists.
  EXPECT_FALSE(std::filesystem::exists(OnShare("Stolen")));
}

TEST_F(ForvaneWindowTest, AClosingRequestedDuringARunWaitsForTheRunToEnd) {
  StartUnit();
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "a close that cannot be vetoed" : "a close that can wait");
    // The second round starts with a unit that is not installing, or the dialog would end on the
    // error page and never reach the store.
    Control().SetUtilityMode(false);
    Open(Unit());
    ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
    int notes = 0;
    dialog_->SetCloseNotification(&CountClose, &notes);
    wxWeakRef<InstallPlugins> held(dialog_);
    // Switched on only after the store page has come, so that the question is asked by the run of
    // the handed-over file and not by the check at the start.
    Control().SetUtilityMode(true);
    // The user closes the dialog while the run asks its question.
    boxes_ = {{kAlreadyInstalling, wxID_NO, [&] {
                 // Runs while the message box is open, with the run still on the stack below it. A
                 // forced close hides the dialog at once, the other leaves it shown; in neither
                 // case is the close reported yet.
                 dialog_->Close(force);
                 EXPECT_EQ(notes, 0);
                 EXPECT_EQ(dialog_->IsShown(), !force);
               }}};
    HandOver("/doc/install.xml");
    // The dialog goes only after the box has been answered and the run has returned. Deleting it
    // earlier would leave the run working on a dead object.
    ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, 10s));
    EXPECT_EQ(notes, 1);
  }
}

// However the main window goes with the dialog open, the disc share goes and the unit is
// told to let go of it.
TEST_F(ForvaneWindowTest, TheDiscShareGoesWithTheMainWindowWhicheverWayItGoes) {
  StartUnit();
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  const std::string disc = testsupport::WinRoot() + "/discs/A";
  ASSERT_TRUE(testsupport::WriteFile(disc + "/setup.exe", "installer"));
  ASSERT_TRUE(win::testing::InsertDisc('E', disc, "DISC A"));
  for (const bool destroyed : {true, false}) {
    SCOPED_TRACE(destroyed ? "destroyed" : "closed");
    // The first round uses up the window from SetUp, so the second makes its own. Each way of
    // going needs a window that still stands.
    if (!frame_) frame_ = new MainFrame(nullptr, ID_FRAME, "Oramel Remote Control");
    frame_->DeviceCombo()->SetValue(wxString::FromUTF8(config_.address));
    wxCommandEvent press(wxEVT_BUTTON, ID_FORVANE);
    frame_->GetEventHandler()->ProcessEvent(press);
    dialog_ = frame_->ForvaneDialog();
    ASSERT_NE(dialog_, nullptr);
    ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
    wxString installer = wxString::FromUTF8(cdrom + "setup.exe");
    ASSERT_TRUE(dialog_->Installer().ShareDisc(installer));
    // Zero means the share exists and nobody uses it; the -1 expected after the window has gone
    // means there is no such share.
    ASSERT_EQ(simunit::PcShareUses(L"PELORIN_REMOTE"), 0);
    const std::size_t unmounts = Control().Count("Pelorin::UnmountShare");

    wxWeakRef<MainFrame> held(frame_);
    if (destroyed) {
      frame_->Destroy();
    } else {
      frame_->Close();
    }
    // Cleared before the wait, so that TearDown does not touch the window even when the wait fails
    // and ends the test here.
    frame_ = nullptr;
    dialog_ = nullptr;
    ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, 10s));
    EXPECT_EQ(simunit::PcShareUses(L"PELORIN_REMOTE"), -1);
    // Exactly one more than before. Telling the unit twice, once for the dialog and once for the
    // main window, would fail here too.
    EXPECT_EQ(Control().Count("Pelorin::UnmountShare"), unmounts + 1);
  }
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(ForvaneWindowTest, TheMainWindowKeepsOneDialogAndANewOneStartsAtTheStartPage) {
  StartUnit();
  auto* keepOpen = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(ID_KEEP_OPEN, frame_));
  ASSERT_NE(keepOpen, nullptr);
  frame_->DeviceCombo()->SetValue(wxString::FromUTF8(config_.address));
  // Sends the button's event straight to the window's handler, so the test does not depend on the
  // pointer or on which window is in front.
  const auto press = [this] {
    wxCommandEvent event(wxEVT_BUTTON, ID_FORVANE);
    frame_->GetEventHandler()->ProcessEvent(event);
  };

  press();
  InstallPlugins* first = frame_->ForvaneDialog();
  ASSERT_NE(first, nullptr);
  dialog_ = first;
  EXPECT_TRUE(first->IsShown());
  // The choice to keep the window open is locked while the dialog exists and is given back once it
  // has gone.
  EXPECT_FALSE(keepOpen->IsEnabled());
  EXPECT_TRUE(EndsWith(Page(), "/HTML/index.htm")) << Page();
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));

  // A further press starts the same dialog again.
  press();
  // The same object as before, but back on the start page: a second press runs the start again in
  // place of making a second dialog.
  EXPECT_EQ(frame_->ForvaneDialog(), first);
  EXPECT_TRUE(EndsWith(Page(), "/HTML/index.htm")) << Page();
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));

  wxWeakRef<InstallPlugins> held(first);
  first->Close();
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, 5s));
  // The main window must drop its pointer when the dialog goes, or the next press would use a
  // deleted one.
  EXPECT_EQ(frame_->ForvaneDialog(), nullptr);
  EXPECT_TRUE(keepOpen->IsEnabled());

  press();
  dialog_ = frame_->ForvaneDialog();
  ASSERT_NE(dialog_, nullptr);
  EXPECT_TRUE(EndsWith(Page(), "/HTML/index.htm")) << Page();
  ASSERT_TRUE(remotetest::PumpUntil([this] { return OnStorePage() && Idle(); }, 10s));
}

TEST_F(ForvaneWindowTest, ForvaneNeedsAWritableProgramFolderFromVersionSixOn) {
  namespace fs = std::filesystem;
  // A link someone left under a probe's usual name: the probe neither follows nor removes it.
  const std::string planted = testsupport::BinDir() + "/admin.tmp";
  const std::string target = testsupport::WinRoot() + "/kept.txt";
  ASSERT_TRUE(testsupport::WriteFile(target, "keep"));
  // Creating a link fails when the name is taken, for instance by an earlier run that stopped half
  // way.
  fs::remove(planted);
  fs::create_symlink(target, planted);
  // Counts the entries whose names begin with "admin."; each comparison adds 1 or 0.
  const auto probes = [] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(testsupport::BinDir()))
      count += entry.path().filename().string().rfind("admin.", 0) == 0;
    return count;
  };
  win::headless::SetReportedVersion(2, 5, 1);
  EXPECT_TRUE(frame_->CheckAdminAccess());
  win::headless::SetReportedVersion(2, 6, 1);
  // The program's own folder, wherever it is installed; the probe leaves nothing behind.
  EXPECT_TRUE(frame_->CheckAdminAccess());
  EXPECT_EQ(testsupport::ReadFile(target), "keep");
  // symlink_status looks at the link itself. The plain status would follow it and report the file
  // it points to.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));
  // The one entry is the planted link, so whatever the probe made for itself has been removed
  // again.
  EXPECT_EQ(probes(), 1);
  fs::remove(planted);
}

// The store's address as the program comes names no server: the window says it is not set
// and where to set it, and the page engine is never given that name, neither by the store's
// page nor by a link of the program's own pages to it.
TEST_F(ForvaneWindowTest, ThePlaceholderStoreIsNeverOpenedAndThePageSaysWhereToSetIt) {
  // Takes away the server address that SetUp stored, so the dialog starts without a store that is
  // set.
  RemoteSettings::WriteString("StoreHost", "");
  const std::string placeholder = RemoteSettings::kStoreHostDefault;
  Open(PelorinDescription());
  std::vector<std::string> asked;
  // Records each address the browser is about to open, whether or not the navigation is then
  // allowed.
  dialog_->Browser()->Bind(ActiveXEvent("BeforeNavigate2"), [&](wxActiveXEvent& event) {
    asked.push_back(std::string(event["URL"].GetString().utf8_str()));
    // Passes the event on to the other handlers. Without it this listener would keep the dialog
    // from seeing the navigation at all.
    event.Skip();
  });
  const auto saysNotSet = [this] { return ShownHtml(dialog_->Browser()).find("is not set") != std::string::npos; };
  ASSERT_TRUE(remotetest::PumpUntil([&] { return saysNotSet() && Idle(); }, 10s)) << ShownHtml(dialog_->Browser());
  const std::string html = ShownHtml(dialog_->Browser());
  EXPECT_NE(html.find("StoreHost"), std::string::npos) << html;
  EXPECT_NE(html.find("HKEY_CURRENT_USER\\Software\\Oramel Research\\PelorinRemote"), std::string::npos) << html;
  EXPECT_NE(html.find(testsupport::WinRoot() + "/registry/HKEY_CURRENT_USER/Software/Oramel Research/PelorinRemote"),
            std::string::npos)
      << html;
  EXPECT_EQ(Status(), "");

  // The start page's own link to the store.
  dialog_->Browser()->OpenUrl(LocalPageUrl("HTML/index.htm"));
  ASSERT_TRUE(EndsWith(Page(), "/HTML/index.htm")) << Page();
  dialog_->Browser()->OpenUrl(wxString::FromUTF8("http://" + placeholder + "/"));
  ASSERT_TRUE(remotetest::PumpUntil([&] { return saysNotSet() && Idle(); }, 10s)) << Page();
  EXPECT_EQ(Page().find(placeholder), std::string::npos) << Page();
  // The link clicked above may show up here, since the event comes before the navigation can be
  // stopped. What must not appear is the store page built on that name, which would carry a query
  // and so differ from the plain address.
  for (const std::string& url : asked) {
    if (url.find(placeholder) == std::string::npos) continue;
    EXPECT_EQ(url, "http://" + placeholder + "/");
  }
  EXPECT_TRUE(log_.texts.empty());
}

}  // namespace
