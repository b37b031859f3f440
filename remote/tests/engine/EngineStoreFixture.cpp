/*
 * Runs a TavistoWindow against two local HTTP servers and keeps a log of what its browser reports.
 * SetUp registers the engine library and writes the store's address to the settings before
 * OpenWindow creates the window. The handlers bound there fill seen, hyperlinks and files, and
 * Await and AwaitRequest pump the event loop until the wanted entry appears or time runs out.
 * Input goes in through XTest, on a connection ClickAt closes at once or on one that Do keeps
 * until TearDown.
 */
#include "engine/EngineStoreFixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "test_support.h"
#include "support/WxTestSupport.h"
#include "win/web_browser.h"

#include "DownloadFolder.h"
#include "RemoteSettings.h"
#include "TavistoNavigateEvent.h"
#include "wxActiveXEvent.h"

#include <wx/app.h>

namespace enginetest {

using pelremote::ActiveXEvent;
using pelremote::RemoteSettings;
using pelremote::TavistoNavigateEvent;
using pelremote::wxActiveXEvent;
using simhttp::HttpServer;
using simhttp::Response;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

Response Html(const std::string& body) {
  Response r;
  r.headers = {{"Content-Type", "text/html"}};
  r.body = "<!DOCTYPE html><html><body style=\"margin:0\">" + body + "</body></html>";
  return r;
}

Response Document() {
  Response r;
  r.headers = {{"Content-Type", "application/xml"}};
  r.body = "<?xml version=\"1.0\"?><forvane><action>refresh-ip</action></forvane>";
  return r;
}

void ClickAt(const wxPoint& screen) {
  // None of the events below carries a delay, so this connection can be closed straight after
  // sending them; delayed acts go through Do.
  Display* display = XOpenDisplay(std::getenv("DISPLAY"));
  ASSERT_NE(display, nullptr);
  XTestFakeMotionEvent(display, -1, screen.x, screen.y, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
  XCloseDisplay(display);
}

void EngineStoreFixture::SetUp() {
  // TearDown still runs after a skip, which is why it checks person_ and frame for null.
  if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
  // WebKit's sandbox and compositing cannot run as root under Xvfb.
  setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  ASSERT_TRUE(store.Started());
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "engine"), 0);
  RemoteSettings::WriteString("StoreHost", wxString::FromUTF8(store.Address() + ":" + std::to_string(store.Port())));
  store.Serve("/doc.xml", Document());
  // Answers with the same XML as /doc.xml, so the two addresses differ in path only.
  store.Serve("/setup.zip", Document());
  OpenWindow();
}

void EngineStoreFixture::OpenWindow() {
  // Without this, an about:blank line from an earlier window would satisfy the wait at the end.
  // hyperlinks and files are not cleared and keep growing across windows.
  seen.clear();
  frame = new wxFrame(nullptr, wxID_ANY, "store", wxPoint(0, 0), wxSize(640, 360));
  frame->Bind(pelremote::wxEVT_TAVISTO_NAVIGATE, [this](TavistoNavigateEvent& event) {
    if (!event.IsFile()) return;
    files.push_back(Utf8(event.GetString()));
    event.Veto();
  });
  window = new pelremote::TavistoWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 300));
  for (const char* name : {"BeforeNavigate2", "NavigateComplete2", "DocumentComplete", "NavigateError"}) {
    window->Bind(ActiveXEvent(name), [this](wxActiveXEvent& event) {
      const std::string url = Utf8(event["URL"].GetString());
      seen.push_back(Utf8(event.Params().GetName()) + " " + url);
      // Flags is read only for BeforeNavigate2, because the prefix test comes first and
      // short-circuits.
      if (seen.back().rfind("BeforeNavigate2 ", 0) == 0 && (event["Flags"].GetLong() & win::navHyperlink))
        hyperlinks.push_back(url);
      // Lets other handlers for the event run too; wx would otherwise stop at this one.
      event.Skip();
    });
  }
  window->Bind(ActiveXEvent("TitleChange"), [this](wxActiveXEvent& event) {
    seen.push_back("TitleChange " + Utf8(event["Text"].GetString()));
    event.Skip();
  });
  frame->Show();
  // The engine is installed by scripts/setup: a view that cannot start is a failure.
  ASSERT_NE(window->ControlWindow(), nullptr);
  ASSERT_TRUE(Await("DocumentComplete about:blank"));
}

void EngineStoreFixture::TearDown() {
  if (person_) XCloseDisplay(person_);
  person_ = nullptr;
  pelremote::DownloadFolder::Remove();
  if (frame) frame->Destroy();
  // Destroy only queues a top-level window on wxPendingDelete; pumping lets idle processing delete
  // it before the next test.
  remotetest::PumpUntil([] { return wxPendingDelete.empty(); }, kPatience);
}

std::string EngineStoreFixture::Seen() const {
  std::string text = "\nevents:";
  for (const std::string& line : seen) text += "\n  " + line;
  return text;
}

bool EngineStoreFixture::Saw(const std::string& line) const {
  return std::find(seen.begin(), seen.end(), line) != seen.end();
}

bool EngineStoreFixture::SawStarting(const std::string& prefix) const {
  return std::any_of(seen.begin(), seen.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Looks at all lines since seen was last cleared, so one recorded earlier also ends the wait:
// awaiting a repeat of the same line does not wait for the second occurrence.
bool EngineStoreFixture::Await(const std::string& line) {
  return remotetest::PumpUntil([&] { return Saw(line); }, kPatience);
}

bool EngineStoreFixture::Requested(const HttpServer& server, const std::string& path) const {
  const auto requests = server.Requests();
  return std::any_of(requests.begin(), requests.end(), [&](const simhttp::Request& r) { return r.path == path; });
}

bool EngineStoreFixture::AwaitRequest(const HttpServer& server, const std::string& path) {
  return remotetest::PumpUntil([&] { return Requested(server, path); }, kPatience);
}

void EngineStoreFixture::Open(const std::string& url) {
  window->OpenUrl(wxString::FromUTF8(url));
  // The screenshot and the event list are produced only on failure. The assertion returns from
  // Open alone, so a caller has to check HasFatalFailure to stop as well.
  ASSERT_TRUE(Await("DocumentComplete " + url)) << remotetest::SaveScreenshot(frame, "engine_pages") << Seen();
}

void EngineStoreFixture::Settle() {
  store.Serve("/settled.html", Html("settled"));
  Open(store.Url("/settled.html"));
}

void EngineStoreFixture::Click(const wxPoint& point) { ClickAt(window->ClientToScreen(point)); }

void EngineStoreFixture::Do(const PersonsAct& act) {
  if (!person_) person_ = XOpenDisplay(std::getenv("DISPLAY"));
  ASSERT_NE(person_, nullptr);
  if (act.keys.empty()) {
    const wxPoint at = window->ClientToScreen(act.at);
    // The delay belongs to whichever event comes first. With delay 200, a moving click puts 200 on
    // the motion and 0 on the press; with stay set there is no motion, so the press carries the
    // 200.
    if (!act.stay) XTestFakeMotionEvent(person_, -1, at.x, at.y, act.delay);
    XTestFakeButtonEvent(person_, act.button, True, act.stay ? act.delay : 0);
    XTestFakeButtonEvent(person_, act.button, False, 0);
  } else {
    std::vector<unsigned> codes;
    // All names are resolved before any key is pressed, so an unknown name cannot leave earlier
    // keys held down.
    for (const std::string& name : act.keys) {
      const KeySym symbol = XStringToKeysym(name.c_str());
      ASSERT_NE(symbol, static_cast<KeySym>(NoSymbol)) << name;
      codes.push_back(XKeysymToKeycode(person_, symbol));
      ASSERT_NE(codes.back(), 0u) << name;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) XTestFakeKeyEvent(person_, codes[i], True, i == 0 ? act.delay : 0);
    // For the keys Control_L, a this releases a first and Control_L last, so the modifier covers
    // the whole stroke.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(person_, *code, False, 0);
  }
  // Sends the events without waiting for them to be carried out, so Do may return while the server
  // is still counting down a delay.
  XFlush(person_);
}

std::string EngineStoreFixture::Forvane() const {
  return "forvane://" + store.Address() + ":" + std::to_string(store.Port()) + "/doc.xml";
}

}  // namespace enginetest
