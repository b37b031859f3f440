// The store window's browser on the real page engine (WebKitGTK) under the test display,
// against pages that act on their own: frames from another host, scripts that follow
// links, responses the view cannot show, and a person's clicks (XTest) in the store's page
// and in a frame of it. Files are handed over only for a person's click in the store's
// own page; frames navigate in their frames; the engine saves nothing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "support/WxTestSupport.h"
#include "win/web_browser.h"

#include "DownloadFolder.h"
#include "RemoteSettings.h"
#include "TavistoWindow.h"
#include "http/HttpServer.h"
#include "wxActiveXEvent.h"

#include <wx/frame.h>

using namespace pelremote;
using simhttp::HttpServer;
using simhttp::Response;
namespace fs = std::filesystem;

namespace {

// The upper limit for each wait of these tests; a condition that comes true sooner ends the wait.
constexpr auto kPatience = std::chrono::seconds(60);

// The body is pasted in unescaped, so it may hold tags and scripts, and a test must quote its own
// attributes.
Response Html(const std::string& body) {
  Response r;
  r.headers = {{"Content-Type", "text/html"}};
  r.body = "<!DOCTYPE html><html><body style=\"margin:0\">" + body + "</body></html>";
  return r;
}

// One answer serves both /doc.xml and /setup.zip. The tests look at whether those paths are
// requested, not at what the body says.
Response Document() {
  Response r;
  r.headers = {{"Content-Type", "application/xml"}};
  r.body = "<?xml version=\"1.0\"?><forvane><action>refresh-ip</action></forvane>";
  return r;
}

// A click of the first button at a point of the screen, as the X server gets it from a
// person.
void ClickAt(const wxPoint& screen) {
  // The click has an X connection of its own, apart from the toolkit's, and closes it again before
  // returning.
  Display* display = XOpenDisplay(std::getenv("DISPLAY"));
  ASSERT_NE(display, nullptr);
  // The pointer moves first, because the button events go to whatever lies under it. Screen -1
  // means the screen the pointer is already on.
  XTestFakeMotionEvent(display, -1, screen.x, screen.y, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
  XCloseDisplay(display);
}

// Two servers on different loopback addresses stand for the store and another host. The window's
// browser events are logged in seen, the files it hands over in files, and the tests compare both
// with the requests the servers received.
class BrowserEnginePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    // WebKit's sandbox and compositing cannot run as root under Xvfb.
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    ASSERT_TRUE(store.Started());
    ASSERT_TRUE(other.Started());
    // Comes before the window is made, as the window hosts the class registered at that time.
    // "engine" picks the real page engine, where the browser window tests pick "scripted".
    ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "engine"), 0);
    RemoteSettings::WriteString("StoreHost", wxString::FromUTF8(store.Address() + ":" + std::to_string(store.Port())));
    store.Serve("/doc.xml", Document());
    store.Serve("/setup.zip", Document());

    frame = new wxFrame(nullptr, wxID_ANY, "store", wxPoint(0, 0), wxSize(640, 360));
    // A file's address is kept and its event vetoed here; other navigations return early and go on
    // untouched.
    frame->Bind(wxEVT_TAVISTO_NAVIGATE, [this](TavistoNavigateEvent& event) {
      if (!event.IsFile()) return;
      files.push_back(std::string(event.GetString().utf8_str()));
      event.Veto();
    });
    window = new TavistoWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 300));
    // Each event becomes one line, its name and its URL, such as "DocumentComplete about:blank".
    // Saw compares whole lines, so the format here and the texts in the tests must agree.
    for (const char* name : {"BeforeNavigate2", "NavigateComplete2", "DocumentComplete", "NavigateError"}) {
      window->Bind(ActiveXEvent(name), [this](wxActiveXEvent& event) {
        seen.push_back(std::string(event.Params().GetName().utf8_str()) + " " +
                       std::string(event["URL"].GetString().utf8_str()));
        // Without Skip this handler would end the event, and handlers bound before it would not
        // get it.
        event.Skip();
      });
    }
    frame->Show();
    // The engine is installed by scripts/setup: a view that cannot start is a failure.
    ASSERT_NE(window->ControlWindow(), nullptr);
    // The blank first page must be finished before a test opens its own, or the two navigations
    // would mix in seen.
    ASSERT_TRUE(Await("DocumentComplete about:blank"));
  }
  void TearDown() override {
    DownloadFolder::Remove();
    // TearDown also runs after a skipped or failed SetUp, when frame may still be null.
    if (frame) frame->Destroy();
    // Destroy only puts the frame on the pending list. Pumping until the list is empty deletes it
    // while the vectors its handlers write to, and the servers, still exist.
    remotetest::PumpUntil([] { return wxPendingDelete.empty(); }, kPatience);
  }

  std::string Seen() const {
    std::string text = "\nevents:";
    for (const std::string& line : seen) text += "\n  " + line;
    return text;
  }
  bool Saw(const std::string& line) const { return std::find(seen.begin(), seen.end(), line) != seen.end(); }
  // Position 0 is the only place rfind may match here, so this tests the start of a line and not a
  // text somewhere inside it.
  bool SawStarting(const std::string& prefix) const {
    return std::any_of(seen.begin(), seen.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  }
  // Lines already in seen count too: one from an earlier step ends the wait at once.
  bool Await(const std::string& line) {
    return remotetest::PumpUntil([&] { return Saw(line); }, kPatience);
  }
  bool Requested(const HttpServer& server, const std::string& path) const {
    const auto requests = server.Requests();
    return std::any_of(requests.begin(), requests.end(), [&](const simhttp::Request& r) { return r.path == path; });
  }
  bool AwaitRequest(const HttpServer& server, const std::string& path) {
    return remotetest::PumpUntil([&] { return Requested(server, path); }, kPatience);
  }
  // The page is shown and laid out once it has loaded.
  void Open(const std::string& url) {
    window->OpenUrl(wxString::FromUTF8(url));
    ASSERT_TRUE(Await("DocumentComplete " + url)) << remotetest::SaveScreenshot(frame, "engine_pages") << Seen();
  }
  // Ends with one more page of the program's own: whatever the engine was doing before has
  // had its turn by then.
  void Settle() {
    // Checks that something did not happen come after this, when a late event or request would
    // already have been recorded.
    store.Serve("/settled.html", Html("settled"));
    Open(store.Url("/settled.html"));
  }
  HttpServer store{"127.0.0.1"};
  HttpServer other{"127.0.0.2"};
  wxFrame* frame = nullptr;
  TavistoWindow* window = nullptr;
  std::vector<std::string> seen;
  std::vector<std::string> files;
};

TEST_F(BrowserEnginePagesTest, AFrameNavigatesInItsFrame) {
  other.Serve("/frame.html", Html("<script>location.href = 'frame2.html';</script>"));
  // The image is not served; the request for it is the sign that the frame's second page was
  // loaded.
  other.Serve("/frame2.html", Html("<img src=\"arrived.png\">"));
  store.Serve("/main.html", Html("<iframe src=\"" + other.Url("/frame.html") + "\"></iframe>"));
  const std::string main = store.Url("/main.html");
  Open(main);
  ASSERT_TRUE(AwaitRequest(other, "/arrived.png"));
  Settle();
  // Url("") is the start of every address on the other host, so neither page of the frame may be
  // reported as the window's.
  EXPECT_FALSE(SawStarting("NavigateComplete2 " + other.Url("")));
  EXPECT_FALSE(SawStarting("DocumentComplete " + other.Url("")));
  // Exactly one: the frame's move to its second page must not report the main page again.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "DocumentComplete " + main), 1);
}

TEST_F(BrowserEnginePagesTest, ScriptsInTheStorePageAndItsFramesHandOverNoFile) {
  const std::string forvane = "forvane://" + store.Address() + ":" + std::to_string(store.Port()) + "/doc.xml";
  other.Serve("/frame.html", Html("<script>location.href = '" + forvane + "';</script>"));
  // Two attempts in one page: the frame goes to the forvane address, and the page's own script
  // goes to setup.zip once the timer lets the running script end.
  store.Serve("/main.html", Html("<iframe src=\"" + other.Url("/frame.html") +
                                 "\"></iframe><script>setTimeout(function () { location.href = 'setup.zip'; }, 0);"
                                 "</script>"));
  Open(store.Url("/main.html"));
  // Both attempts must have been announced first; otherwise the missing requests below would prove
  // nothing.
  ASSERT_TRUE(Await("BeforeNavigate2 " + forvane));
  ASSERT_TRUE(Await("BeforeNavigate2 " + store.Url("/setup.zip")));
  Settle();
  EXPECT_FALSE(Requested(store, "/doc.xml"));
  EXPECT_FALSE(Requested(store, "/setup.zip"));
  EXPECT_TRUE(files.empty());
}

TEST_F(BrowserEnginePagesTest, APageMadeDataAddressNeverFillsTheWindow) {
  store.Serve("/main.html", Html("<script>location.href = 'data:text/html,<title>planted</title>planted';</script>"));
  Open(store.Url("/main.html"));
  // Waits for the prefix alone, so it does not matter how the engine escapes the rest of the
  // address.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return SawStarting("BeforeNavigate2 data:"); }, kPatience));
  Settle();
  EXPECT_FALSE(SawStarting("NavigateComplete2 data:"));
  EXPECT_FALSE(SawStarting("DocumentComplete data:"));
}

TEST_F(BrowserEnginePagesTest, APersonsClickHandsAFileOverOnlyInTheStoresOwnPage) {
  const std::string forvane = "forvane://" + store.Address() + ":" + std::to_string(store.Port()) + "/doc.xml";
  const std::string fill = "display:block;position:fixed;left:0;top:0;width:100%;height:100%";
  other.Serve("/frame.html", Html("<a style=\"" + fill + "\" href=\"" + forvane + "\">in a frame</a>"));
  // The store's link fills the left half and the frame the right half. With a window 600 wide they
  // meet at x = 300, so the click at 450 lands in the frame and the one at 150 on the store's
  // link.
  store.Serve("/main.html",
              Html("<a style=\"display:block;position:fixed;left:0;top:0;width:50%;height:100%\" href=\"" + forvane +
                   "\">store</a><iframe style=\"position:fixed;left:50%;top:0;width:50%;height:100%;border:0\" src=\"" +
                   other.Url("/frame.html") + "\"></iframe>"));
  Open(store.Url("/main.html"));
  ASSERT_TRUE(AwaitRequest(other, "/frame.html"));
  // The frame's own page has loaded once the main page has (it holds the frame).
  ClickAt(window->ClientToScreen(wxPoint(450, 150)));
  ASSERT_TRUE(Await("BeforeNavigate2 " + forvane)) << remotetest::SaveScreenshot(frame, "engine_pages_click");
  EXPECT_FALSE(Requested(store, "/doc.xml"));
  EXPECT_TRUE(files.empty());

  seen.clear();
  ClickAt(window->ClientToScreen(wxPoint(150, 150)));
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !files.empty(); }, kPatience))
      << remotetest::SaveScreenshot(frame, "engine_pages_click");
  // The document has been fetched by the time the file event arrives, unlike after the click in
  // the frame.
  EXPECT_TRUE(Requested(store, "/doc.xml"));
}

TEST_F(BrowserEnginePagesTest, AResponseTheViewCannotShowIsNotSaved) {
  // The process id keeps a file left by another run from being taken for this one's.
  const std::string name = "pelorin-engine-" + std::to_string(getpid()) + ".bin";
  Response blob;
  blob.headers = {{"Content-Type", "application/octet-stream"},
                  {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
  blob.body = "not for the person's folders";
  store.Serve("/blob", blob);
  // The page tries two ways to the same response: a scripted click on a download link, and a
  // navigation of the page itself.
  store.Serve("/main.html", Html("<a id=\"save\" download href=\"blob\">save</a><script>"
                                 "document.getElementById('save').click();"
                                 "setTimeout(function () { location.href = 'blob'; }, 0);</script>"));
  Open(store.Url("/main.html"));
  ASSERT_TRUE(remotetest::PumpUntil(
      [&] {
        // One request is enough, since either way may have made it, but the navigation must have
        // been announced as well.
        const auto requests = store.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const simhttp::Request& r) { return r.path == "/blob"; }) >= 1 &&
               Saw("BeforeNavigate2 " + store.Url("/blob"));
      },
      kPatience));
  Settle();
  for (const char* folder : {"", "/Downloads"}) {
    // The dot keeps the right side relative: HOME / "./Downloads" stays below HOME, while
    // "/Downloads" alone would replace it.
    const fs::path where = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / (std::string(".") + folder);
    EXPECT_FALSE(fs::exists(where / name)) << where;
  }
}

}  // namespace
