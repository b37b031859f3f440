// The store and help windows' browser: links decided before the browser follows them
// (downloads from the store handed over as files, other links as they are, vetoes), the
// document-complete report, the help desk's answers and the file-URL codec.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "support/ProgramsOnPath.h"
#include "support/WxTestSupport.h"
#include "win/testing/web_browser.h"
#include "win/web_browser.h"

#include "DownloadFolder.h"
#include "FileUrl.h"
#include "HelpDeskBrowser.h"
#include "Prompts.h"
#include "RemoteSettings.h"
#include "TavistoWindow.h"
#include "http/HttpServer.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

using namespace pelremote;
using simhttp::HttpServer;
using simhttp::Response;
namespace fs = std::filesystem;

namespace {

// Drives the store window and the help desk window with a scripted browser and a local HTTP server
// standing in for the store. The fixture starts the server, registers the browser and writes the
// server's address as the store setting before it creates a window. A test then opens an address
// or acts through the scripted browser; the parent frame's handler records the resulting event and
// may veto it. Results are judged from those events, the browser's location, the server's
// requests, and the captured messages and log lines. The suffix and file-URL tests at the middle
// need no window.
Response Typed(const std::string& body, const std::string& type,
               std::vector<std::pair<std::string, std::string>> more = {}) {
  Response r;
  r.body = body;
  r.headers = {{"Content-Type", type}};
  for (auto& h : more) r.headers.push_back(h);
  return r;
}

// Gives an empty string for a file that does not exist, so a test can compare the record of a tool
// that never ran. Binary mode leaves line ends as they were saved.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes over each log record before wxLog would format or show it, so texts hold the bare message
// without time or level, and no log window appears.
class Utf8LogRecorder : public wxLog {
 public:
  std::vector<std::string> texts;

 protected:
  void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override {
    texts.push_back(std::string(text.utf8_str()));
  }
};

struct Navigation {
  std::string text;
  bool isFile;
};

// The frame is the parent of the store window, so destroying the frame is enough to end both; the
// scripted pointer is a separate reference and is released on its own.
class StoreWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    ASSERT_TRUE(server.Started());
    ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
    // The port is known once the server runs, so the setting is written here and StoreUrl builds
    // its addresses from the same string.
    store = server.Address() + ":" + std::to_string(server.Port());
    RemoteSettings::WriteString("StoreHost", wxString::FromUTF8(store));
    saved = Prompts::Current();
    // Answers each message box with OK at once, so no modal dialog stops a test, and keeps it as
    // "caption|text".
    Prompts::Current().message = [this](const MessageRequest& request) {
      messages.push_back(std::string((request.caption + "|" + request.text).utf8_str()));
      return wxID_OK;
    };
    // The recorder is a member of the fixture, so the former target has to be put back before the
    // fixture goes away.
    previousLog = wxLog::SetActiveTarget(&log);
    frame = new wxFrame(nullptr, wxID_ANY, "store", wxDefaultPosition, wxSize(400, 300));
    frame->Bind(wxEVT_TAVISTO_NAVIGATE, [this](TavistoNavigateEvent& event) {
      navigations.push_back({std::string(event.GetString().utf8_str()), event.IsFile()});
      // The event is recorded before the veto is applied, so a vetoed navigation still shows up in
      // the list.
      if (veto) event.Veto();
    });
    window = new TavistoWindow(frame, 10002, wxPoint(0, 0), wxSize(300, 200));
    // The query adds a reference, which TearDown gives back. Through this pointer a test sees what
    // the browser did and acts as a page's script or reader.
    window->Control()->QueryInterface(win::IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted));
    ASSERT_NE(scripted, nullptr);
  }
  void TearDown() override {
    DownloadFolder::Remove();
    // These pointers are still null when SetUp stopped early, since googletest runs TearDown in
    // that case as well.
    if (scripted) scripted->Release();
    if (frame) frame->Destroy();
    wxLog::SetActiveTarget(previousLog);
    Prompts::Current() = saved;
  }
  std::string StoreUrl(const std::string& scheme, const std::string& path) { return scheme + "://" + store + path; }

  HttpServer server{"127.0.0.1"};
  std::string store;
  Prompts saved;
  Utf8LogRecorder log;
  wxLog* previousLog = nullptr;
  wxFrame* frame = nullptr;
  TavistoWindow* window = nullptr;
  win::IScriptedBrowser* scripted = nullptr;
  std::vector<Navigation> navigations;
  std::vector<std::string> messages;
  bool veto = false;
};

}  // namespace

// The saved name's suffix follows the response type, not the address: setup.exe served as
// "application/x-ole-storage" is expected as ".msi". A type with no known suffix, such as
// "application/octet-stream", ends in ".tmp".
TEST_F(StoreWindowTest, StoreLinksAreDownloadedAndHandedOverAsFiles) {
  struct Row {
    const char* what;
    std::string url;
    const char* path;
    Response response;
    const char* suffix;    // of the saved file's name
    // Null where the row does not compare the saved bytes. The XML row expects "\r\n" to have
    // become "\n", while the zip row expects its bytes unchanged.
    const char* contents;  // as saved
  } const rows[] = {
      {"xml document, text mode", StoreUrl("forvane", "/doc/a.xml"), "/doc/a.xml",
       Typed("<a>\r\n</a>\r\n", "application/xml"), ".xml", "<a>\n</a>\n"},
      {"binary body, no suffix", StoreUrl("forvane", "/doc/setup"), "/doc/setup",
       Typed(std::string("MZ\r\n\0x", 5), "application/octet-stream"), ".tmp", nullptr},
      {"zip", StoreUrl("forvane", "/fix"), "/fix", Typed("PK..", "application/zip"), ".zip", "PK.."},
      {"plain http link to an installer on the store", StoreUrl("http", "/files/setup.exe"), "/files/setup.exe",
       Typed("MZ", "application/x-ole-storage"), ".msi", nullptr},
  };
  for (const Row& row : rows) {
    navigations.clear();
    server.Serve(row.path, row.response);
    window->OpenUrl(wxString::FromUTF8(row.url));
    // Exactly one event: the file takes the place of the link, so the parent does not hear of the
    // original address as well.
    ASSERT_EQ(navigations.size(), 1u) << row.what;
    EXPECT_TRUE(navigations[0].isFile) << row.what;
    const std::string path = std::string(PathFromFileUrl(wxString::FromUTF8(navigations[0].text)).utf8_str());
    // Decoding the address and encoding it again must give the same text, which shows that the
    // event carries the codec's own form of a file URL.
    EXPECT_EQ(navigations[0].text, std::string(LocalFileUrl(wxString::FromUTF8(path)).utf8_str())) << row.what;
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(DownloadFolder::Path().utf8_string())) << row.what;
    // The length is checked first because size() - 4 is unsigned and would wrap round for a
    // shorter path.
    EXPECT_TRUE(path.size() > 4 && path.compare(path.size() - 4, 4, row.suffix) == 0) << row.what << ": " << path;
    if (row.contents) {
      EXPECT_EQ(Read(path), row.contents) << row.what;
    }
  }
  // Four rows and four requests, so no link was fetched twice.
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(StoreWindowTest, OtherLinksGoToTheParentAsTheyAre) {
  struct Row {
    const char* what;
    std::string url;
  } const rows[] = {
      {"a page", StoreUrl("http", "/store/index.html")},
      {"https is never a file", "https://127.0.0.9/setup.exe"},
      {"a local page", std::string(LocalPageUrl("HTML/help.htm").utf8_str())},
  };
  for (const Row& row : rows) {
    navigations.clear();
    window->OpenUrl(wxString::FromUTF8(row.url));
    ASSERT_EQ(navigations.size(), 1u) << row.what;
    EXPECT_EQ(navigations[0].text, row.url) << row.what;
    EXPECT_FALSE(navigations[0].isFile) << row.what;
    // Not vetoed: the browser follows (the scripted one records web addresses; the local
    // help page does not exist here, so the browser stays where it was).
    if (row.url.compare(0, 4, "http") == 0) {
      EXPECT_EQ(scripted->Location(), row.url) << row.what;
    }
  }
  // The scripted browser does not fetch the web addresses it records, so a request here could come
  // just from the window treating a link as a download.
  EXPECT_TRUE(server.Requests().empty());
}

// The parts share one start page, and the browser has to be still on it after each refusal. The
// last step opens the vetoed address again without the veto, which shows that the veto alone had
// held it back.
TEST_F(StoreWindowTest, FailedDownloadsForeignHostsAndVetoesCancelTheBrowser) {
  const std::string page = "file://" + testsupport::WinRoot() + "/start.htm";
  // The temporary stream is closed at the end of this statement, so the page is complete on disk
  // before the browser opens it.
  std::ofstream(testsupport::WinRoot() + "/start.htm") << "<p>start</p>";
  window->OpenUrl(wxString::FromUTF8(page));
  ASSERT_EQ(scripted->Location(), page);
  // Opening the start page raised an event of its own, which must not count in the checks below.
  navigations.clear();

  // Not found on the store: the download's messages, no event, the browser stays.
  window->OpenUrl(wxString::FromUTF8(StoreUrl("forvane", "/missing.xml")));
  EXPECT_TRUE(navigations.empty());
  EXPECT_EQ(scripted->Location(), page);

  // Another host, though it serves the document: refused without a request.
  HttpServer foreign{"127.0.0.2"};
  ASSERT_TRUE(foreign.Started());
  foreign.Serve("/evil.xml", Typed("<a/>", "application/xml"));
  window->OpenUrl(wxString::FromUTF8("forvane://127.0.0.2:" + std::to_string(foreign.Port()) + "/evil.xml"));
  EXPECT_TRUE(foreign.Requests().empty());
  EXPECT_TRUE(navigations.empty());
  EXPECT_EQ(scripted->Location(), page);

  // A body that cannot be saved (a folder stands where the file should go): the link is
  // cancelled too, so the browser never tries the "forvane" address itself (which would
  // end in a navigation error).
  int errors = 0;
  window->Bind(ActiveXEvent("NavigateError"), [&](wxActiveXEvent& event) {
    ++errors;
    // Lets the window's own handler for the error run too; the test merely counts.
    event.Skip();
  });
  const std::string blocked = DownloadFolder::Path().utf8_string();
  fs::create_directories(blocked + "/a.xml");
  // The Content-Disposition header fixes the saved file's name in advance, so the folder made
  // above stands exactly where the file should go.
  server.Serve("/a.xml", Typed("<a/>", "application/xml", {{"Content-Disposition", "filename=a.xml"}}));
  window->OpenUrl(wxString::FromUTF8(StoreUrl("forvane", "/a.xml")));
  EXPECT_TRUE(navigations.empty());
  EXPECT_EQ(errors, 0);
  // Stops the test on an empty list, because back() on it would be undefined. The last line alone
  // is compared, as the earlier failed download may have logged lines too.
  ASSERT_FALSE(log.texts.empty());
  EXPECT_EQ(log.texts.back(), "Could not open file for writing: '" + blocked + "/a.xml'")
      << ::testing::PrintToString(log.texts);
  EXPECT_EQ(scripted->Location(), page);

  // The parent's veto.
  veto = true;
  const std::string other = StoreUrl("http", "/other.html");
  window->OpenUrl(wxString::FromUTF8(other));
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(scripted->Location(), page);
  veto = false;
  window->OpenUrl(wxString::FromUTF8(other));
  EXPECT_EQ(scripted->Location(), other);
}

// A page hands a file over only when a person follows its link in the store's page or
// one of the program's: not by its script, not from a page of another origin.
TEST_F(StoreWindowTest, LinksNotFollowedByAPersonInTheStoresPageHandOverNoFile) {
  server.Serve("/doc.xml", Typed("<a/>", "application/xml"));
  server.Serve("/setup.zip", Typed("PK..", "application/zip"));
  const std::string storePage = StoreUrl("http", "/page.html");
  const std::string foreignPage = "file://" + testsupport::WinRoot() + "/foreign.htm";
  // The link names no host, and its page is a local file outside the program's own pages, so the
  // page's origin is what has to rule the download out.
  std::ofstream(testsupport::WinRoot() + "/foreign.htm") << "<a href=\"forvane:///doc.xml\">doc</a>";
  struct Case {
    const char* what;
    std::string page;
    // Runs inside the loop below, after the page is open; the lambdas reach the fixture by
    // reference and must not outlive the test.
    std::function<void()> follow;
  };
  const std::vector<Case> cases{
      {"a script of the store's page, forvane", storePage,
       [&] { scripted->NavigateFromScript(StoreUrl("forvane", "/doc.xml")); }},
      {"a script of the store's page, installer", storePage,
       [&] { scripted->NavigateFromScript(StoreUrl("http", "/setup.zip")); }},
      {"a person's click in a page of another origin", foreignPage, [&] { scripted->ClickLink(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->OpenUrl(wxString::FromUTF8(c.page));
    // Without this check, a page that failed to open would make the later "still on the page"
    // comparison meaningless.
    ASSERT_EQ(scripted->Location(), c.page);
    navigations.clear();
    c.follow();
    // The request list is not emptied between cases; it stays empty throughout because opening a
    // page in the scripted browser sends nothing to the server.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(navigations.empty());
    EXPECT_EQ(scripted->Location(), c.page);
  }
  // The script's ordinary links go on.
  scripted->NavigateFromScript(StoreUrl("http", "/next.html"));
  EXPECT_EQ(scripted->Location(), StoreUrl("http", "/next.html"));
}

// A page's address of a kind the window never shows (mail, unknown schemes) is refused
// before the browser tries it: no failure page, the page stays.
TEST_F(StoreWindowTest, PagesAddressesOfKindsTheWindowNeverShowsAreRefused) {
  const std::string page = StoreUrl("http", "/page.html");
  int completes = 0;
  frame->Bind(wxEVT_TAVISTO_DOCUMENT_COMPLETE, [&](wxCommandEvent&) { ++completes; });
  for (const char* address : {"mailto:someone@example.com", "foo:bar", "ftp://127.0.0.1/x", "data:text/html,x"}) {
    SCOPED_TRACE(address);
    window->OpenUrl(wxString::FromUTF8(page));
    // Reset after the page is opened, since that opening reports a completed document and a
    // navigation itself.
    completes = 0;
    navigations.clear();
    scripted->NavigateFromScript(address);
    // Whatever the window queued has run by the time a call queued after it runs.
    bool ran = false;
    wxTheApp->CallAfter([&] { ran = true; });
    ASSERT_TRUE(remotetest::PumpUntil([&] { return ran; }, std::chrono::seconds(30)));
    EXPECT_TRUE(navigations.empty());
    EXPECT_EQ(scripted->Location(), page);
    EXPECT_EQ(completes, 0);
    // This wording belongs to the program's own failure page, so its absence shows that the page
    // was not replaced.
    EXPECT_EQ(scripted->Html().find("could not be opened"), std::string::npos);
  }
}

TEST_F(StoreWindowTest, DocumentCompleteIsReportedToTheParent) {
  std::vector<int> ids;
  std::vector<wxObject*> objects;
  frame->Bind(wxEVT_TAVISTO_DOCUMENT_COMPLETE, [&](wxCommandEvent& event) {
    ids.push_back(event.GetId());
    objects.push_back(event.GetEventObject());
  });
  window->OpenUrl("http://127.0.0.9/page.html");
  ASSERT_EQ(ids.size(), 1u);
  // The event carries the id the window was created with in SetUp, so a parent with several such
  // windows can tell them apart.
  EXPECT_EQ(ids[0], 10002);
  EXPECT_EQ(objects[0], window);
  EXPECT_TRUE(window->ShowHtml("<p>shown</p>"));
  // The shown text is the given fragment with "<html>" put in front and no closing tag added.
  EXPECT_EQ(scripted->Html(), "<html><p>shown</p>");
}

// An address that cannot be opened: the program's own page in its place, named as a person
// knows it, one document-complete for the owner, and the next page as usual.
TEST_F(StoreWindowTest, AnAddressThatCannotBeOpenedShowsTheProgramsPage) {
  struct Row {
    const char* what;
    std::string url;
    std::vector<std::string> says;
    // Phrases that would mislead in this case: a missing help page, for one, must not blame the
    // internet, offer another try or reveal the folder's path.
    std::vector<std::string> never;
  } const rows[] = {
      {"a help page missing from the program's folder",
       "file://" + testsupport::WinRoot() + "/HTML/missing-help.htm",
       {"The page missing-help.htm could not be found on this computer.",
        "Installing Oramel Remote Control again should restore it."},
       {"internet", "Try again", testsupport::WinRoot()}},
      {"the store by an address the browser cannot open",
       StoreUrl("ftp", "/catalogue"),
       {"Tavisto, the Oramel Research store, could not be opened.",
        "Please check this computer's connection to the internet and try again.", ">Try again</a>"},
       {"The page at", "could not be found"}},
      {"another host",
       "ftp://files.example/x",
       {"The page at files.example could not be opened.", "href=\"ftp://files.example/x\""},
       {"Tavisto"}},
      {"an address of no host", "foo:bar", {"The address foo:bar could not be opened."}, {"Tavisto", "Try again"}},
      {"a mail address",
       "mailto:someone@example.com",
       {"The address mailto:someone@example.com could not be opened."},
       {"Tavisto", "Try again", "internet"}},
  };
  int completes = 0;
  frame->Bind(wxEVT_TAVISTO_DOCUMENT_COMPLETE, [&](wxCommandEvent&) { ++completes; });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    completes = 0;
    window->OpenUrl(wxString::FromUTF8(row.url));
    // The replacement page may arrive through the event queue, so events are pumped until the
    // first report comes or 30 seconds have passed.
    ASSERT_TRUE(remotetest::PumpUntil([&] { return completes > 0; }, std::chrono::seconds(30)));
    const std::string html = scripted->Html();
    for (const std::string& says : row.says) EXPECT_NE(html.find(says), std::string::npos) << says << " in " << html;
    for (const std::string& never : row.never)
      EXPECT_EQ(html.find(never), std::string::npos) << never << " in " << html;
    EXPECT_EQ(completes, 1);

    const std::string next = StoreUrl("http", "/next.html");
    window->OpenUrl(wxString::FromUTF8(next));
    EXPECT_EQ(scripted->Location(), next);
    // The counter is not reset after the failure page: one report for that page and one for the
    // next make 2. A late second report for the failure would make it 3.
    EXPECT_EQ(completes, 2);
  }
}

TEST(StoreWindowSuffixes, MimeTypesAndInstallerLinks) {
  struct Row {
    const char* type;
    const char* suffix;
  } const types[] = {{"application/xml", "xml"},
                     {"text/xml", "xml"},
                     {"application/zip", "zip"},
                     {"application/x-rpm", "rpm"},
                     {"application/x-redhat-package-manager", "rpm"},
                     {"application/x-ole-storage", "msi"},
                     {"text/mspg-legacyinfo", "msi"},
                     {"application/octet-stream", ""},
                     {"text/xml; charset=utf-8", ""}};
  // The whole type string has to match: "text/xml" gives "xml", but the same type with a charset
  // after it gives an empty suffix. Suffixes come without a dot.
  for (const Row& row : types) EXPECT_EQ(ExtensionForMimeType(row.type), row.suffix) << row.type;
  // The suffix is compared without regard to case, and an address that ends in a slash has no file
  // name to match.
  EXPECT_TRUE(IsInstallerLink("http://h/a.EXE"));
  EXPECT_TRUE(IsInstallerLink("http://h/a.zip"));
  EXPECT_FALSE(IsInstallerLink("http://h/index.html"));
  EXPECT_FALSE(IsInstallerLink("http://h:8080/dir/"));
}

// Characters with a meaning in URLs must be escaped: a bare "#" or "?" would cut the path short,
// and a bare "%" would be read as an escape. Other characters go byte by byte in UTF-8, so an e
// with an acute accent becomes "%C3%A9".
TEST(FileUrlCodec, PathsRoundTrip) {
  struct Row {
    const char* path;
    const char* url;
  } const rows[] = {
      {"/tmp/ihlpA1.xml", "file:///tmp/ihlpA1.xml"},
      {"/tmp/a b#1?.xml", "file:///tmp/a%20b%231%3F.xml"},
      {"/tmp/100%.xml", "file:///tmp/100%25.xml"},
      {"/tmp/\xc3\xa9t\xc3\xa9.htm", "file:///tmp/%C3%A9t%C3%A9.htm"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FileUrlFromPath(wxString::FromUTF8(row.path)), row.url) << row.path;
    EXPECT_EQ(PathFromFileUrl(row.url), wxString::FromUTF8(row.path)) << row.url;
  }
  EXPECT_EQ(PathFromFileUrl("file://localhost/tmp/x.xml"), "/tmp/x.xml");
  // The scheme is matched without regard to case and the fragment is dropped, as it names a place
  // in the document and not a file.
  EXPECT_EQ(PathFromFileUrl("FILE:///tmp/x.xml#frag"), "/tmp/x.xml");
  EXPECT_EQ(PathFromFileUrl("file://otherhost/tmp/x.xml"), "");
  // A zero byte would end the path early in calls that take C strings, turning it into "/tmp/a",
  // so the whole address gives an empty path. Another host or scheme does the same.
  EXPECT_EQ(PathFromFileUrl("file:///tmp/a%00b"), "");
  EXPECT_EQ(PathFromFileUrl("http://h/x.xml"), "");
}

namespace {

// Adds a help window under the same frame and reuses the base fixture's server, store setting and
// captured messages. The help window has its own scripted browser, apart from the store window's.
class HelpDeskTest : public StoreWindowTest {
 protected:
  void SetUp() override {
    StoreWindowTest::SetUp();
    // An ASSERT or a skip in the base SetUp returns from that function alone, so this one must
    // stop by itself before it uses a frame that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    help = new HelpDeskBrowser(frame, 10000, "Oramel Remote Control - Help");
    help->Browser()->Control()->QueryInterface(win::IID_IScriptedBrowser, reinterpret_cast<void**>(&helpBrowser));
  }
  void TearDown() override {
    DownloadFolder::Remove();
    // Released before the base class destroys the frame, which is the help window's parent.
    if (helpBrowser) helpBrowser->Release();
    StoreWindowTest::TearDown();
  }
  // The help page hands over a document from the store.
  void HandOver(const std::string& path, Response response) {
    // The answer is in place before the link is opened, because the window may fetch it during
    // that call.
    server.Serve(path, std::move(response));
    help->Browser()->OpenUrl(wxString::FromUTF8(StoreUrl("forvane", path)));
  }
  std::string AddressToolRecord() { return Read(testsupport::WinRoot() + "/ipconfig.log"); }

  HelpDeskBrowser* help = nullptr;
  win::IScriptedBrowser* helpBrowser = nullptr;
};

std::string Action(const std::string& action) {
  return "<?xml version=\"1.0\"?><forvane><action>" + action + "</action></forvane>";
}

}  // namespace

TEST_F(HelpDeskTest, OpensTheHelpPageInItsLayout) {
  const std::string page(LocalPageUrl("HTML/help.htm").utf8_str());
  EXPECT_EQ(helpBrowser->Calls().back(), "Navigate " + page + " flags 4");
  EXPECT_EQ(helpBrowser->Location(), page);  // the page installed beside the program
  EXPECT_EQ(help->GetName(), "dialog");
  EXPECT_EQ(help->GetId(), 10000);
  EXPECT_EQ(help->Browser()->GetId(), 10002);
  EXPECT_EQ(help->Browser()->GetName(), "panel");
  auto* status = dynamic_cast<wxStatusBar*>(help->FindWindow(10012));
  // The cast gives null both when no child has that id and when the child is not a status bar, so
  // one check covers both.
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFieldsCount(), 2);
  EXPECT_EQ(status->GetName(), "statusBar");
  // This wxWidgets style stops command events from travelling past the help window to its parent.
  EXPECT_TRUE(help->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
  // The product is cut down to a whole number, not rounded: a display 768 high gives 652.8 and so
  // 652.
  EXPECT_EQ(help->GetSize().y, static_cast<int>(0.85 * wxGetDisplaySize().y));
}

TEST_F(HelpDeskTest, RefreshIpRenewsTheAddressAndOtherActionsDoNothing) {
  const remotetest::ProgramsOnPath tools({{"ipconfig", "pelremote-fake-ipconfig"}});
  HandOver("/renew.xml", Typed(Action("refresh-ip"), "application/xml"));
  const std::string record = AddressToolRecord();
  // The tool appends one line per argument, the argument followed by a time. Nine characters cover
  // "/release " at the start of the first line; "/renew" after a line break then shows that it
  // came second.
  EXPECT_EQ(record.substr(0, 9), "/release ");
  EXPECT_NE(record.find("\n/renew "), std::string::npos);
  EXPECT_EQ(messages, std::vector<std::string>{"Message|The IP address has been renewed"});

  messages.clear();
  HandOver("/editor.xml", Typed(Action("open-editor"), "application/xml"));
  EXPECT_TRUE(messages.empty());
  // An unchanged record shows that the unknown action did not start the tool again.
  EXPECT_EQ(AddressToolRecord(), record);
}

// The help page's own link reaches the store wherever the store is set to be (here the
// test's server, not the built-in host).
TEST_F(HelpDeskTest, TheHelpPagesRenewLinkFetchesFromTheStoreSetting) {
  const remotetest::ProgramsOnPath tools({{"ipconfig", "pelremote-fake-ipconfig"}});
  server.Serve("/help/refresh-ip.xml", Typed(Action("refresh-ip"), "application/xml"));
  // Clicks the first link of the help page itself, so the address under test comes from the page
  // and not from the test.
  ASSERT_EQ(helpBrowser->ClickLink(0), win::S_OK);
  EXPECT_EQ(messages, std::vector<std::string>{"Message|The IP address has been renewed"});
  EXPECT_EQ(AddressToolRecord().substr(0, 9), "/release ");
}

// What the renew link ends with says what happened: a store address that is a placeholder
// is named so (it is never looked up), and an address tool that is not there or fails
// renewed nothing.
TEST_F(HelpDeskTest, TheRenewLinkSaysWhatReallyFailed) {
  // Changed while the help window is already open: the store address is taken from the setting
  // when the link is followed, not when the window is made.
  RemoteSettings::WriteString("StoreHost", RemoteSettings::kStoreHostDefault);
  ASSERT_EQ(helpBrowser->ClickLink(0), win::S_OK);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(log.texts.size(), 1u);
  EXPECT_NE(log.texts[0].find("tavisto.oramel-research.example is a placeholder name that no server has"),
            std::string::npos)
      << log.texts[0];
  EXPECT_EQ(log.texts[0].find("cables"), std::string::npos) << log.texts[0];

  RemoteSettings::WriteString("StoreHost", wxString::FromUTF8(store));
  server.Serve("/help/refresh-ip.xml", Typed(Action("refresh-ip"), "application/xml"));
  {
    // With an empty list no program is found as "ipconfig". The block ends this object before the
    // next one sets up its own tools.
    const remotetest::ProgramsOnPath none({});
    ASSERT_EQ(helpBrowser->ClickLink(0), win::S_OK);
  }
  {
    const remotetest::ProgramsOnPath tools({{"ipconfig", "pelremote-fake-ipconfig"}});
    // The tool inherits the environment and returns this value as its exit status. It is unset
    // straight after the click so that later tests get the default of 0 again.
    setenv("PELREMOTE_FAKE_IPCONFIG_EXIT", "3", 1);
    ASSERT_EQ(helpBrowser->ClickLink(0), win::S_OK);
    unsetenv("PELREMOTE_FAKE_IPCONFIG_EXIT");
  }
  ASSERT_EQ(messages.size(), 2u);
  // Searching backwards from position 0 can match just at the start, so a result of 0 means
  // "begins with".
  EXPECT_EQ(
      messages[0].rfind("Message|The IP address was not renewed: this computer has no address tool (ipconfig).", 0), 0u)
      << messages[0];
  // The folder in front of the tool's name differs between runs, so just the end of its path is
  // matched. The message names "/release" because that first step already failed.
  EXPECT_NE(messages[1].find("/ipconfig /release\" ended with status 3."), std::string::npos) << messages[1];
}

TEST_F(HelpDeskTest, InstallersAndOtherDocumentsAreRefused) {
  const std::string before = std::string(helpBrowser->Location());
  HandOver("/setup.exe", Typed("MZ", "application/octet-stream"));
  // XML alone is not enough: without an action element the document gets the same refusal as an
  // installer.
  HandOver("/notes.xml", Typed("<notes>no action</notes>", "application/xml"));
  EXPECT_EQ(messages, (std::vector<std::string>{"Message|Installers are not supported in Help Desk",
                                                "Message|Installers are not supported in Help Desk"}));
  EXPECT_EQ(helpBrowser->Location(), before);  // every file is vetoed
  EXPECT_FALSE(fs::exists(testsupport::WinRoot() + "/ipconfig.log"));
}

TEST_F(HelpDeskTest, ClosingDestroysTheWindow) {
  // The weak reference turns null when the window is destroyed. Close may leave the deletion to
  // the event loop, hence the pumping below. The browser pointer holds its own reference, so
  // TearDown can still release it afterwards.
  wxWeakRef<HelpDeskBrowser> held(help);
  help->Close();
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !held; }, std::chrono::seconds(20)));
}
