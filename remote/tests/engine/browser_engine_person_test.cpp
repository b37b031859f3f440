// A person's own clicks and keys on links of the store's page, on the real page engine
// under the test display (XTest): an SVG link, a link inside a closed shadow root, a link
// reached by keys, and a link on a store page another host's page sent the window to, once
// the person has moved the pointer there. Each hands the store's document over, as a
// person's link click.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/PageRowFixture.h"
#include "support/WxTestSupport.h"

using enginetest::PageRow;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

const PageRow kRows[] = {
    {"SvgLink",
     {{"/main.html",
       "<svg style=\"{FILL}\"><a href=\"{F}\"><rect width=\"100%\" height=\"100%\" fill=\"teal\"/></a></svg>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}}}},
    {"LinkInAClosedShadowRoot",
     {{"/main.html",
       "<div id=\"host\"></div><script>var root = document.getElementById('host').attachShadow({mode: 'closed'});"
       " root.innerHTML = '<a href=\"{F}\" style=\"{FILL}\">install</a>';</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}}}},
    {"TabThenEnter",
     {{"/main.html",
       "<a href=\"{F}\" style=\"{LEFT}\" onfocus=\"document.title = 'focused'\">install</a>"
       "<div style=\"{RIGHT}\" onclick=\"document.title = 'clicked'\">text</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{450, 150}, "TitleChange clicked"}, {{}, "TitleChange focused", {"Tab"}}, {{}, "", {"Return"}}}},
    {"LinkReachedFromAnotherHostOnceThePointerMoves",
     {{"/landing.html", "<a href=\"{F}\" style=\"{FILL}\">install</a>"}},
     {{"/page.html", "<button style=\"{FILL}\" onclick=\"location.href = '{STORE}/landing.html'\">Close</button>"}},
     "{OTHER}/page.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "DocumentComplete {STORE}/landing.html"}, {{100, 60}}}},
};

class BrowserEnginePersonTest : public enginetest::PageRowFixture {};

TEST_P(BrowserEnginePersonTest, HandsOverTheStoresDocument) {
  Play();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(remotetest::PumpUntil([&] { return !files.empty(); }, kPatience))
      << remotetest::SaveScreenshot(frame, "engine_person") << Seen();
  EXPECT_TRUE(Requested(store, "/doc.xml"));
  EXPECT_NE(std::find(hyperlinks.begin(), hyperlinks.end(), Forvane()), hyperlinks.end()) << Seen();
}

INSTANTIATE_TEST_SUITE_P(Links, BrowserEnginePersonTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return info.param.name; });

}  // namespace
