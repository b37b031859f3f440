// Smoke test of the web-browser control's page engine (WebKitGTK) under the test display:
// a local page is loaded, follows its link, and the window sees BeforeNavigate2,
// NavigateComplete2 and DocumentComplete for both pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "support/WxTestSupport.h"
#include "win/web_browser.h"

#include "wxActiveXEvent.h"
#include "wxIEHtmlWin.h"

#include <wx/app.h>
#include <wx/frame.h>

using namespace pelremote;

namespace {

class EngineBrowser : public wxIEHtmlWin {
 public:
  explicit EngineBrowser(wxWindow* parent) : wxIEHtmlWin(parent, wxID_ANY, wxPoint(0, 0), wxSize(400, 300)) {
    for (const char* name : {"BeforeNavigate2", "NavigateComplete2", "DocumentComplete", "NavigateError"})
      Bind(ActiveXEvent(name), &EngineBrowser::OnEvent, this);
  }
  std::vector<std::string> seen;

  bool Saw(const std::string& line) const { return std::find(seen.begin(), seen.end(), line) != seen.end(); }

 private:
  void OnEvent(wxActiveXEvent& event) {
    seen.push_back(std::string(event.Params().GetName().utf8_str()) + " " +
                   std::string(event["URL"].GetString().utf8_str()));
  }
};

std::string Page(const std::string& name, const std::string& html) {
  const std::string path = testsupport::WinRoot() + "/" + name;
  std::ofstream(path) << html;
  return "file://" + path;
}

}  // namespace

TEST(BrowserEngineSmoke, ALocalPageFollowsItsLinkWithTheEventsInOrder) {
  if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
  // WebKit's sandbox and compositing cannot run as root under Xvfb.
  setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "engine"), 0);

  const std::string second = Page("second.htm", "<html><title>Second</title><p>arrived</p></html>");
  const std::string first =
      Page("first.htm",
           "<html><title>First</title><a id=\"next\" href=\"second.htm\">next</a>"
           "<script>window.onload = function() { document.getElementById('next').click(); };</script></html>");

  auto* frame = new wxFrame(nullptr, wxID_ANY, "engine", wxDefaultPosition, wxSize(420, 340));
  auto* browser = new EngineBrowser(frame);
  frame->Show();
  // The engine is installed by scripts/setup: a view that cannot start or load is a failure.
  ASSERT_NE(browser->ControlWindow(), nullptr);
  // The view's own blank page first; then the test's page.
  ASSERT_TRUE(
      remotetest::PumpUntil([&] { return browser->Saw("DocumentComplete about:blank"); }, std::chrono::seconds(60)));
  browser->seen.clear();
  browser->Navigate(wxString::FromUTF8(first));
  const bool arrived =
      remotetest::PumpUntil([&] { return browser->Saw("DocumentComplete " + second); }, std::chrono::seconds(60));
  const std::string shot = remotetest::SaveScreenshot(frame, "browser_engine_smoke");
  std::vector<std::string> navigation;
  for (const std::string& line : browser->seen)
    if (line.find("about:blank") == std::string::npos) navigation.push_back(line);
  frame->Destroy();
  remotetest::PumpUntil([] { return wxPendingDelete.empty(); }, std::chrono::seconds(30));
  ASSERT_TRUE(arrived) << "screenshot: " << shot;
  // The page's script follows the link while the first page loads: the first page may end
  // before or after the host is asked about the second, but each event names its own page.
  const std::vector<std::string> endedFirst{"BeforeNavigate2 " + first,    "NavigateComplete2 " + first,
                                            "DocumentComplete " + first,   "BeforeNavigate2 " + second,
                                            "NavigateComplete2 " + second, "DocumentComplete " + second};
  const std::vector<std::string> askedFirst{"BeforeNavigate2 " + first,    "NavigateComplete2 " + first,
                                            "BeforeNavigate2 " + second,   "DocumentComplete " + first,
                                            "NavigateComplete2 " + second, "DocumentComplete " + second};
  EXPECT_THAT(navigation, testing::AnyOf(testing::ElementsAreArray(endedFirst), testing::ElementsAreArray(askedFirst)));
}
