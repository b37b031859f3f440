// An address the store window cannot open, on the real page engine under the test display:
// the window shows the program's own page in place of the engine's, names what could not be
// opened as a person knows it, tells its owner of that page alone, and a later page opens
// as usual.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/EngineStoreFixture.h"
#include "support/WxTestSupport.h"

#include "RemoteSettings.h"
#include "TavistoNavigateEvent.h"
#include "wxActiveXEvent.h"

#include <wx/webview.h>

using enginetest::Html;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// The engine's view inside a window.
wxWebView* ViewIn(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* view = wxDynamicCast(child, wxWebView)) return view;
    if (wxWebView* view = ViewIn(child)) return view;
  }
  return nullptr;
}

std::string TextOf(wxWebView* view) {
  wxString text;
  if (!view || !view->RunScript("document.body ? document.body.innerText : ''", &text)) return std::string();
  return std::string(text.utf8_str());
}

// A loopback port that nothing listens on: bound for a moment, never listened on.
int UnusedPort(const char* address) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address, &a.sin_addr);
  socklen_t size = sizeof a;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0;
  close(fd);
  return bound ? ntohs(a.sin_port) : 0;
}

struct FailureRow {
  const char* name;
  // The address opened; "{PORT}" is a loopback port nothing listens on.
  std::string url;
  // The store's host setting, when the address is the store's.
  std::string storeHost;
  // What the page must say, and what it must not.
  std::vector<std::string> says;
  std::vector<std::string> never;
};

std::ostream& operator<<(std::ostream& out, const FailureRow& row) { return out << row.name; }

class BrowserEngineFailureTest : public enginetest::EngineStoreFixture,
                                 public ::testing::WithParamInterface<FailureRow> {};

TEST_P(BrowserEngineFailureTest, ShowsTheProgramsPageAndALaterPageOpens) {
  const FailureRow& row = GetParam();
  std::string url = row.url;
  std::string storeHost = row.storeHost;
  const int port = UnusedPort("127.0.0.3");
  ASSERT_NE(port, 0);
  for (std::string* text : {&url, &storeHost})
    if (const auto at = text->find("{PORT}"); at != std::string::npos) text->replace(at, 6, std::to_string(port));
  if (!storeHost.empty()) pelremote::RemoteSettings::WriteString("StoreHost", wxString::FromUTF8(storeHost));
  // What the owner hears from the failure of the address asked for on: the engine may
  // report the page before once more while the failing load begins, and, on a busy
  // machine, an error for its own blank page after.
  int completes = 0;
  frame->Bind(pelremote::wxEVT_TAVISTO_DOCUMENT_COMPLETE, [&](wxCommandEvent&) { ++completes; });
  window->Bind(pelremote::ActiveXEvent("NavigateError"), [&](pelremote::wxActiveXEvent& event) {
    if (std::string(event["URL"].GetString().utf8_str()) == url) completes = 0;
    event.Skip();
  });
  wxWebView* view = ViewIn(window);
  ASSERT_NE(view, nullptr);

  window->OpenUrl(wxString::FromUTF8(url));
  ASSERT_TRUE(Await("NavigateError " + url)) << Seen();
  std::string text;
  const bool shown = remotetest::PumpUntil(
      [&] {
        text = TextOf(view);
        return text.find(row.says.front()) != std::string::npos && completes > 0;
      },
      kPatience);
  const std::string shot = remotetest::SaveScreenshot(frame, std::string("store_window_failed_") + row.name);
  std::cout << "screenshot: " << shot << "\n";
  ASSERT_TRUE(shown) << "page text: " << text << "\nscreenshot: " << shot << Seen();
  for (const std::string& says : row.says) EXPECT_NE(text.find(says), std::string::npos) << says << " in " << text;
  for (const std::string& never : row.never) EXPECT_EQ(text.find(never), std::string::npos) << never << " in " << text;
  // The owner hears of the page shown, not of the engine's page behind it.
  EXPECT_EQ(completes, 1) << Seen();

  pelremote::RemoteSettings::WriteString("StoreHost",
                                         wxString::FromUTF8(store.Address() + ":" + std::to_string(store.Port())));
  store.Serve("/good.html", Html("<p>the good page</p>"));
  Open(store.Url("/good.html"));
  ASSERT_TRUE(remotetest::PumpUntil([&] { return TextOf(view).find("the good page") != std::string::npos; }, kPatience))
      << TextOf(view) << Seen();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BrowserEngineFailureTest,
    ::testing::Values(
        FailureRow{"StoreWhereNothingListens",
                   "http://127.0.0.3:{PORT}/",
                   "127.0.0.3:{PORT}",
                   {"Tavisto", "could not be opened", "check this computer's connection to the internet and try again"},
                   {"127.0.0.3", "Error resolving", "Could not connect", "Name or service", "Connection refused"}},
        FailureRow{
            "PageWhereNothingListens",
            "http://127.0.0.3:{PORT}/page.html",
            "",
            {"127.0.0.3", "could not be opened", "check this computer's connection to the internet and try again"},
            {"Tavisto", "Error resolving", "Could not connect", "Name or service", "Connection refused"}},
        FailureRow{
            "AddressOfNoHost", "foo:bar", "", {"The address foo:bar could not be opened"}, {"Tavisto", "Try again"}}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class BrowserEngineRefusalTest : public enginetest::EngineStoreFixture {};

// The store's address redirects to a file link that the window refuses: the engine ends the
// load with an error for the refused link, which is not the page that was asked for, so the
// program's failure page does not replace what is shown.
TEST_F(BrowserEngineRefusalTest, ARefusedRedirectShowsNoFailurePage) {
  simhttp::Response redirect;
  redirect.status = 302;
  redirect.reason = "Found";
  redirect.headers = {{"Location", Forvane()}};
  store.Serve("/", redirect);
  window->OpenUrl(wxString::FromUTF8(store.Url("/?shop=1")));
  ASSERT_TRUE(Await("NavigateError " + Forvane())) << Seen();
  Settle();
  EXPECT_FALSE(SawStarting("TitleChange Tavisto")) << Seen();
  EXPECT_TRUE(files.empty());
}

}  // namespace

namespace {

// The store's address as the program comes names no server. Here every name the engine
// asks for reaches a server of the test's, as behind a proxy or a resolver that answers
// every name: the engine is never given the placeholder, and the window shows the
// program's page saying the store is not set.
class BrowserEnginePlaceholderStoreTest : public enginetest::EngineStoreFixture {
 protected:
  void SetUp() override {
    // Read by the engine's network process when it starts, with the window.
    setenv("http_proxy", ("http://" + other.Address() + ":" + std::to_string(other.Port())).c_str(), 1);
    EngineStoreFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pelremote::RemoteSettings::WriteString("StoreHost", "");
  }
  void TearDown() override {
    unsetenv("http_proxy");
    EngineStoreFixture::TearDown();
  }
  bool SaysNotSet() {
    text = TextOf(ViewIn(window));
    return text.find("is not set") != std::string::npos;
  }
  std::string text;
};

TEST_F(BrowserEnginePlaceholderStoreTest, TheStoresPageAndALinkToItAreNeverAskedFor) {
  const std::string placeholder = pelremote::RemoteSettings::kStoreHostDefault;
  window->OpenUrl(wxString::FromUTF8("http://" + placeholder + "?version=&rt=1.4&ison=1"));
  ASSERT_TRUE(remotetest::PumpUntil([&] { return SaysNotSet(); }, kPatience))
      << remotetest::SaveScreenshot(frame, "store_window_placeholder") << text << Seen();
  EXPECT_NE(text.find("StoreHost"), std::string::npos) << text;

  // A person's click on a link to it.
  window->ShowHtml(wxString::FromUTF8(
      "<body style=\"margin:0\"><a href=\"http://" + placeholder +
      "/\" style=\"display:block;position:fixed;left:0;top:0;width:100%;height:100%\">store</a></body>"));
  ASSERT_TRUE(remotetest::PumpUntil([&] { return TextOf(ViewIn(window)).find("store") == 0; }, kPatience));
  Click(wxPoint(300, 150));
  ASSERT_TRUE(Await("BeforeNavigate2 http://" + placeholder + "/")) << Seen();
  ASSERT_TRUE(remotetest::PumpUntil([&] { return SaysNotSet(); }, kPatience)) << text << Seen();
  EXPECT_TRUE(other.Requests().empty()) << other.Requests().front().target;
  EXPECT_FALSE(SawStarting("NavigateError")) << Seen();
}

}  // namespace
