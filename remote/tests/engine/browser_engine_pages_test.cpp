// The store window's browser on the real page engine (WebKitGTK) under the test display,
// against pages that act on their own: frames from another host, scripts that follow
// links, responses the view cannot show, and a person's clicks (XTest) in the store's page
// and in a frame of it. Files are handed over only for a person's click in the store's
// own page; frames navigate in their frames; the engine saves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/EngineStoreFixture.h"
#include "support/WxTestSupport.h"

using enginetest::Html;
using simhttp::Response;
namespace fs = std::filesystem;

namespace {

// Each test serves its pages first, then opens the store's page and pumps events until the
// behaviour under test has been attempted. Results are read from state shared with the fixture:
// event lines in `seen`, handed-over documents in `files`, and the requests the two hosts
// received. A check that something did not happen comes only after a wait for an event or request
// that proves the attempt, so a page that never ran cannot pass.
constexpr auto kPatience = std::chrono::seconds(60);

class BrowserEnginePagesTest : public enginetest::EngineStoreFixture {};

TEST_F(BrowserEnginePagesTest, AFrameNavigatesInItsFrame) {
  other.Serve("/frame.html", Html("<script>location.href = 'frame2.html';</script>"));
  other.Serve("/frame2.html", Html("<img src=\"arrived.png\">"));
  store.Serve("/main.html", Html("<iframe src=\"" + other.Url("/frame.html") + "\"></iframe>"));
  const std::string main = store.Url("/main.html");
  Open(main);
  // Only frame2.html refers to this image, so a request for it proves the frame's script ran and
  // the second page was parsed.
  ASSERT_TRUE(AwaitRequest(other, "/arrived.png"));
  Settle();
  EXPECT_FALSE(SawStarting("NavigateComplete2 " + other.Url("")));
  EXPECT_FALSE(SawStarting("DocumentComplete " + other.Url("")));
  // An exact count, because a frame finishing its own navigation must not raise a second
  // DocumentComplete for the main page.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "DocumentComplete " + main), 1);
}

TEST_F(BrowserEnginePagesTest, ScriptsInTheStorePageAndItsFramesHandOverNoFile) {
  const std::string forvane = Forvane();
  other.Serve("/frame.html", Html("<script>location.href = '" + forvane + "';</script>"));
  // The zero timeout moves the page's own navigation out of the running script into a later task,
  // so the frame and the page each make an attempt.
  store.Serve("/main.html", Html("<iframe src=\"" + other.Url("/frame.html") +
                                 "\"></iframe><script>setTimeout(function () { location.href = 'setup.zip'; }, 0);"
                                 "</script>"));
  Open(store.Url("/main.html"));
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
  // Matched by prefix, so the test does not depend on how the engine spells the rest of the
  // address.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return SawStarting("BeforeNavigate2 data:"); }, kPatience));
  Settle();
  EXPECT_FALSE(SawStarting("NavigateComplete2 data:"));
  EXPECT_FALSE(SawStarting("DocumentComplete data:"));
}

TEST_F(BrowserEnginePagesTest, APersonsClickHandsAFileOverOnlyInTheStoresOwnPage) {
  const std::string forvane = Forvane();
  const std::string fill = "display:block;position:fixed;left:0;top:0;width:100%;height:100%";
  other.Serve("/frame.html", Html("<a style=\"" + fill + "\" href=\"" + forvane + "\">in a frame</a>"));
  // The page is split in half: the store's link on the left, the other host's frame on the right,
  // both leading to the same address. In a page 600 wide the split is at 300, so x=450 falls in
  // the frame and x=150 on the store's link.
  store.Serve("/main.html",
              Html("<a style=\"display:block;position:fixed;left:0;top:0;width:50%;height:100%\" href=\"" + forvane +
                   "\">store</a><iframe style=\"position:fixed;left:50%;top:0;width:50%;height:100%;border:0\" src=\"" +
                   other.Url("/frame.html") + "\"></iframe>"));
  Open(store.Url("/main.html"));
  ASSERT_TRUE(AwaitRequest(other, "/frame.html"));
  // The frame's own page has loaded once the main page has (it holds the frame).
  Click(wxPoint(450, 150));
  ASSERT_TRUE(Await("BeforeNavigate2 " + forvane)) << remotetest::SaveScreenshot(frame, "engine_pages_click");
  EXPECT_FALSE(Requested(store, "/doc.xml"));
  // This must still be empty here, since the later wait takes any entry as the result of the
  // second click.
  EXPECT_TRUE(files.empty());

  seen.clear();
  Click(wxPoint(150, 150));
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !files.empty(); }, kPatience))
      << remotetest::SaveScreenshot(frame, "engine_pages_click");
  EXPECT_TRUE(Requested(store, "/doc.xml"));
}

TEST_F(BrowserEnginePagesTest, AResponseTheViewCannotShowIsNotSaved) {
  // The process id keeps a file left by another run from being mistaken for one saved now.
  const std::string name = "pelorin-engine-" + std::to_string(getpid()) + ".bin";
  Response blob;
  blob.headers = {{"Content-Type", "application/octet-stream"},
                  {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
  blob.body = "not for the person's folders";
  store.Serve("/blob", blob);
  // Two routes lead to the same response: a scripted click on a download link, then a plain
  // navigation.
  store.Serve("/main.html", Html("<a id=\"save\" download href=\"blob\">save</a><script>"
                                 "document.getElementById('save').click();"
                                 "setTimeout(function () { location.href = 'blob'; }, 0);</script>"));
  Open(store.Url("/main.html"));
  ASSERT_TRUE(remotetest::PumpUntil(
      [&] {
        // One copy of the list, so that begin and end belong to the same container.
        const auto requests = store.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const simhttp::Request& r) { return r.path == "/blob"; }) >= 1 &&
               Saw("BeforeNavigate2 " + store.Url("/blob"));
      },
      kPatience));
  Settle();
  // Gives HOME/. and HOME/./Downloads, the home folder itself and its download folder; without
  // HOME the search starts at the root.
  for (const char* folder : {"", "/Downloads"}) {
    const fs::path where = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / (std::string(".") + folder);
    EXPECT_FALSE(fs::exists(where / name)) << where;
  }
}

}  // namespace
