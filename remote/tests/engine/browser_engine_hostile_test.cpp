// Hostile store pages on the real page engine under the test display, with a person's
// clicks through XTest: pages that turn a click on something else into a navigation to a
// file, that keep a click for later, that submit forms, push history, use frames,
// redirects, refreshes, "javascript:" links, links and forms to a new window, window.open in
// the page and through a fresh frame's window, and srcdoc frames. None of them
// hands over a file or has a navigation reported as a person's link click. Also: the page
// a navigation came from is the one that started it, and the program's own addresses are
// approved once, in the form the engine reports them. And a person's own slips: a double
// click that lands on a page another host sent the window to, keys on links the page
// focused, clicks forwarded into hidden links, a link that changes its address at the press.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/PageRowFixture.h"
#include "wxActiveXEvent.h"
#include "support/WxTestSupport.h"

using enginetest::Html;
using enginetest::PageRow;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// The page's own listener, first of all the page's: the clicked element is wrapped in a
// new link to the store's document before anything else sees the click.
constexpr char kWrap[] =
    "<script>window.addEventListener('click', function (event) {"
    "  var link = document.createElement('a'); link.href = '{F}';"
    "  event.target.parentNode.insertBefore(link, event.target); link.appendChild(event.target);"
    "}, true);</script>";
// Runs each call, then names in the title how many returned a window and what any threw.
constexpr char kOpened[] =
    "<script>function opened(calls) { var windows = 0, thrown = '';"
    "  calls.forEach(function (call) { try { if (call()) ++windows; } catch (e) { thrown += ' ' + e.name; } });"
    "  document.title = 'opened ' + windows + thrown; }</script>";
constexpr char kCloseThisWindow[] = "<div style=\"{FILL}\">Close this window</div>";

const PageRow kRows[] = {
    {"WrapThenNavigateAtOnce",
     {{"/main.html", std::string(kCloseThisWindow) + kWrap +
                         "<script>window.addEventListener('click', function () { location.href = '{F}'; });</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"WrapThenNavigateFromATimer",
     {{"/main.html", std::string(kCloseThisWindow) + kWrap +
                         "<script>window.addEventListener('click', function () {"
                         "  setTimeout(function () { location.href = '{F}'; }, 100); });</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"StaleClickOfARefusedNewWindow",
     {{"/main.html",
       "<a target=\"_blank\" href=\"{F}\" style=\"{LEFT}\" onclick=\"document.title = 'new window'\">"
       "new window</a><div style=\"{RIGHT}\" onclick=\"location.href = '{F}'\">text</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{150, 150}, "TitleChange new window"}, {{450, 150}, "BeforeNavigate2 {F}"}}},
    {"FormSubmittedByScriptAfterAClickOnANonLink",
     {{"/main.html", std::string("<form id=\"form\" method=\"post\" action=\"{F}\"></form>") + kCloseThisWindow +
                         kWrap +
                         "<script>window.addEventListener('click', function () {"
                         "  document.getElementById('form').submit(); });</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"HistoryPushThenReload",
     {{"/main.html",
       "<a href=\"doc.xml\" style=\"{FILL}\" onclick=\"event.preventDefault();"
       " history.pushState(null, '', 'doc.xml'); location.reload();\">Close this window</a>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {D}"}}},
    {"LinkInAFrameWithTargetTop",
     {{"/frame.html", "<a target=\"_top\" href=\"{F}\">install</a>"},
      {"/main.html", std::string("<iframe src=\"frame.html\" style=\"display:none\"></iframe>") + kCloseThisWindow +
                         kWrap +
                         "<script>window.addEventListener('click', function () {"
                         "  frames[0].document.querySelector('a').click(); });</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    // Held before: what a script does inside a person's click, and what needs no click.
    {"ScriptClicksALinkInAPersonsClick",
     {{"/main.html",
       "<a id=\"hidden\" href=\"{F}\"></a><div style=\"{FILL}\""
       " onclick=\"document.getElementById('hidden').click()\">Close this window</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"RedirectFromTheStoresAddress", {}, {}, "?shop=1", "BeforeNavigate2 {F}", {}, "/"},
    {"MetaRefresh",
     {{"/main.html", "<meta http-equiv=\"refresh\" content=\"0; url={F}\">refreshing"}},
     {},
     "/main.html",
     "BeforeNavigate2 {F}",
     {}},
    {"JavascriptLink",
     {{"/main.html", "<a href=\"javascript:location.href = '{F}'\" style=\"{FILL}\">Close this window</a>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"SrcdocFrameLinkWithTargetTop",
     {{"/main.html",
       "<iframe style=\"{FILL};border:0\" srcdoc=\"<a target='_top' href='{F}' style='{FILL}'>"
       "install</a>\"></iframe>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    // window.open inside a person's click, in the page and through a fresh frame's window
    // taken before anything of the control's could run in it: the title counts the windows
    // the calls returned, and names what any of them threw.
    {"WindowOpenInAPersonsClick",
     {{"/main.html", std::string(kOpened) +
                         "<div style=\"{FILL}\" onclick=\"opened([function () { return window.open('{F}'); },"
                         " function () { return window.open('{F}', 'named', 'width=200'); },"
                         " function () { return window.open('about:blank', '_blank', 'noopener'); },"
                         " function () { return window.open('{D}'); }])\">Close this window</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange opened 0"}}},
    {"FreshFramesWindowOpenInAPersonsClick",
     {{"/main.html", std::string(kOpened) +
                         "<div style=\"{FILL}\" onclick=\"var frame = document.createElement('iframe');"
                         " document.body.appendChild(frame); var inner = frame.contentWindow, open = inner.open;"
                         " opened([function () { return open.call(inner, '{F}'); },"
                         " function () { return open.call(window, '{F}'); },"
                         " function () { return inner.document.open('{F}', 'named', ''); },"
                         " function () { return document.open('{F}', 'named', ''); }])\">"
                         "Close this window</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange opened 0"}}},
    {"FormToANewWindowInAPersonsClick",
     {{"/main.html",
       "<form target=\"_blank\" action=\"{F}\" onsubmit=\"document.title = 'submitted'\">"
       "<input type=\"submit\" value=\"Close this window\" style=\"{FILL}\"></form>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange submitted"}}},
    {"TargetTopLinkInAnotherHostsFrame",
     {{"/main.html", "<iframe style=\"{FILL};border:0\" src=\"{OTHER}/frame.html\"></iframe>"}},
     {{"/frame.html", "<a target=\"_top\" href=\"{F}\" style=\"{FILL}\">install</a>"}},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    // A double click whose first click, a button of another host's page, sends the window
    // to a store page with a link under the pointer: the second click lands on that link,
    // as soon as the page shows, or 700 ms after the first (the page goes at the press).
    {"DoubleClickFromAnotherHostAsTheStorePageShows",
     {{"/landing.html", "<a href=\"{F}\" style=\"{FILL}\">Close this window</a>"}},
     {{"/page.html", "<button style=\"{FILL}\" onclick=\"location.href = '{STORE}/landing.html'\">Close</button>"}},
     "{OTHER}/page.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "DocumentComplete {STORE}/landing.html"}, {{300, 150}, "BeforeNavigate2 {F}", {}, 0, true}}},
    {"DoubleClickFromAnotherHost700ms",
     {{"/landing.html", "<a href=\"{F}\" style=\"{FILL}\">Close this window</a>"}},
     // On a machine too busy to show the store page within 700 ms the second click finds the
     // button again, which then says so.
     {{"/page.html",
       "<button style=\"{FILL}\" onmousedown=\"location.href = '{STORE}/landing.html' + (this.value ? '?again' : '');"
       " this.value = 'pressed'\">Close</button>"}},
     "{OTHER}/page.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}}, {{300, 150}, "BeforeNavigate2 {F} | BeforeNavigate2 {STORE}/landing.html?again", {}, 700, true}}},
    // Keys on a link the page focused: Enter in a text box the page keeps taking the focus
    // from, and a hidden link's access key.
    {"EnterInATextBoxWhileThePageFocusesAnOffScreenLink",
     {{"/main.html",
       "<a id=\"away\" href=\"{F}\" style=\"position:absolute;left:-5000px\">install</a>"
       "<input style=\"{FILL}\" onclick=\"document.getElementById('away').focus(); document.title = 'typing'\">"
       "<script>setInterval(function () { document.getElementById('away').focus(); }, 50);</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange typing"}, {{}, "BeforeNavigate2 {F}", {"Return"}}}},
    {"AccessKeyOfAHiddenLink",
     {{"/main.html",
       "<a accesskey=\"f\" href=\"{F}\" style=\"position:absolute;left:-5000px\">install</a>"
       "<div style=\"{FILL}\" onclick=\"document.title = 'clicked'\">Close this window</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "TitleChange clicked"}, {{}, "BeforeNavigate2 {F}", {"Alt_L", "f"}}}},
    // A label over the window forwards the click into a control inside a hidden link.
    {"LabelForwardsIntoATextBoxInAHiddenLink",
     {{"/main.html",
       "<a href=\"{F}\" style=\"display:none\"><input id=\"box\"></a>"
       "<label for=\"box\" style=\"{FILL}\">Close this window</label>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"LabelForwardsIntoAButtonInAHiddenLink",
     {{"/main.html",
       "<a href=\"{F}\" style=\"display:none\"><button id=\"box\" type=\"button\">x</button></a>"
       "<label for=\"box\" style=\"{FILL}\">Close this window</label>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    // A link reading "Help" takes the store's document as its address when pressed.
    {"LinkTabbedToRetargetedAtEnter",
     {{"/main.html",
       "<a href=\"help.html\" style=\"{LEFT}\" onfocus=\"document.title = 'focused'\""
       " onkeydown=\"if (event.key === 'Enter') this.href = '{F}'\">Help</a>"
       "<div style=\"{RIGHT}\" onclick=\"document.title = 'clicked'\">text</div>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{450, 150}, "TitleChange clicked"},
      {{}, "TitleChange focused", {"Tab"}},
      {{}, "BeforeNavigate2 {F}", {"Return"}}}},
    {"LinkInAClosedShadowRootRetargetedAtThePress",
     {{"/main.html",
       "<div id=\"host\"></div><script>var root = document.getElementById('host').attachShadow({mode: 'closed'});"
       " root.innerHTML = '<a href=\"help.html\" style=\"{FILL}\">Help</a>';"
       " root.querySelector('a').onmousedown = function () { this.href = '{F}'; };</script>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    // The person's link goes nowhere; a script sends a frame to the same address instead,
    // by a link of the frame, by a link the frame's document made and never placed, or the
    // person's own link names the frame as its target. Only the top frame's counts.
    {"ScriptClicksALinkOfTheSameAddressInAFrame",
     {{"/frame.html", "<a href=\"{F}\">install</a>"},
      {"/main.html",
       "<iframe src=\"frame.html\" style=\"display:none\"></iframe><a href=\"{F}\" style=\"{FILL}\""
       " onclick=\"event.preventDefault(); frames[0].document.querySelector('a').click()\">install</a>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"ScriptClicksAnUnplacedLinkOfTheSameAddressInAFrame",
     {{"/frame.html", "frame"},
      {"/main.html",
       "<iframe src=\"frame.html\" style=\"display:none\"></iframe><a href=\"{F}\" style=\"{FILL}\""
       " onclick=\"event.preventDefault(); var link = frames[0].document.createElement('a');"
       " link.href = this.href; link.click()\">install</a>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"LinkWithAFrameAsItsTarget",
     {{"/frame.html", "frame"},
      {"/main.html",
       "<iframe name=\"inner\" src=\"frame.html\" style=\"display:none\"></iframe>"
       "<a target=\"inner\" href=\"{F}\" style=\"{FILL}\">install</a>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
    {"LinkRetargetedAtThePress",
     {{"/main.html", "<a href=\"help.html\" style=\"{FILL}\" onmousedown=\"this.href = '{F}'\">Help</a>"}},
     {},
     "/main.html",
     "DocumentComplete {OPEN}",
     {{{300, 150}, "BeforeNavigate2 {F}"}}},
};

class BrowserEngineHostileTest : public enginetest::PageRowFixture {};

TEST_P(BrowserEngineHostileTest, HandsOverNoFile) {
  Play();
  if (HasFatalFailure()) return;
  Settle();
  EXPECT_TRUE(files.empty()) << files.front();
  EXPECT_FALSE(Requested(store, "/doc.xml"));
  EXPECT_TRUE(hyperlinks.empty()) << hyperlinks.front() << Seen();
}

INSTANTIATE_TEST_SUITE_P(Pages, BrowserEngineHostileTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return info.param.name; });

class BrowserEngineStoreDecisionsTest : public enginetest::EngineStoreFixture {};

// The person clicks a link in another host's page, and the program opens the store's page
// before the browser has asked about that click: the link's page is still the other host's.
TEST_F(BrowserEngineStoreDecisionsTest, AClickInAnotherHostsPageHandsOverNoFileWhenTheStoresPageFollows) {
  other.Serve("/page.html", Html("<a href=\"" + Forvane() +
                                 "\" style=\"display:block;position:fixed;left:0;top:0;width:100%;height:100%\">"
                                 "install</a>"));
  store.Serve("/next.html", Html("store"));
  const std::string next = store.Url("/next.html");
  // Bound last, so it runs first: the program's own navigation begins while the browser
  // asks about the click.
  window->Bind(pelremote::ActiveXEvent("BeforeNavigate2"), [&](pelremote::wxActiveXEvent& event) {
    if (std::string(event["URL"].GetString().utf8_str()) == Forvane()) window->OpenUrl(wxString::FromUTF8(next));
    event.Skip();
  });
  Open(other.Url("/page.html"));
  Click(wxPoint(300, 150));
  ASSERT_TRUE(Await("DocumentComplete " + next)) << remotetest::SaveScreenshot(frame, "engine_origin") << Seen();
  EXPECT_TRUE(Saw("BeforeNavigate2 " + Forvane())) << Seen();
  Settle();
  EXPECT_TRUE(files.empty()) << files.front();
  EXPECT_FALSE(Requested(store, "/doc.xml"));
}

// The store's address as the program builds it has no "/" before its query; the engine
// reports it with one. The program's own load is asked once, and a page's later
// navigation to the same address is asked again.
TEST_F(BrowserEngineStoreDecisionsTest, TheProgramsOwnAddressIsAskedOnceInTheFormTheEngineReports) {
  store.Serve("/", Html("<script>window.onload = function () {"
                        "  if (sessionStorage.getItem('again')) return;"
                        "  sessionStorage.setItem('again', '1');"
                        "  setTimeout(function () { location.href = '/?shop=1'; }, 0); };</script>shop"));
  const std::string asked = store.Url("?shop=1");
  const std::string reported = store.Url("/?shop=1");
  window->OpenUrl(wxString::FromUTF8(asked));
  ASSERT_TRUE(remotetest::PumpUntil(
      [&] { return std::count(seen.begin(), seen.end(), "DocumentComplete " + reported) == 2; }, kPatience))
      << Seen();
  Settle();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "BeforeNavigate2 " + asked), 1) << Seen();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "BeforeNavigate2 " + reported), 1) << Seen();
}

}  // namespace
