// Which navigations count as a person's click on a link, how the host's own addresses are
// used up, and on which pages a person's clicks count.
#include <gtest/gtest.h>

#include <vector>

#include "Approvals.h"
#include "PageTrust.h"
#include "RememberedClick.h"

using namespace browser;

namespace {

// The page holding the link, and the link's target: same host, different scheme. The trust test
// reuses the first as a page on 127.0.0.5.
constexpr char kStore[] = "http://127.0.0.5/index.htm";
constexpr char kDocument[] = "forvane://127.0.0.5/doc.xml";

}  // namespace

// Each refused row differs from the accepted first row in exactly one respect: one flag, the
// address or the page shown. New rows should too, so that a failure names its condition.
TEST(RememberedClick, OnlyTheEnginesOwnLinkClickOnTheClickedLinkOfThePageShownCounts) {
  struct Case {
    const char* what;
    EngineNavigation reported;
    const char* shown;
    bool byPerson;
  } const cases[] = {
      {"the link clicked", {kDocument, true, true, false}, kStore, true},
      {"a script's navigation", {kDocument, false, true, false}, kStore, false},
      {"no gesture", {kDocument, true, false, false}, kStore, false},
      {"a redirect", {kDocument, true, true, true}, kStore, false},
      {"another link", {"forvane://127.0.0.5/other.xml", true, true, false}, kStore, false},
      {"another page shown", {kDocument, true, true, false}, "http://127.0.0.5/next.htm", false},
  };
  for (const Case& c : cases) {
    RememberedClick clicked;
    clicked.Remember({kDocument, kStore});
    EXPECT_EQ(clicked.TakeFor(c.reported, c.shown), c.byPerson) << c.what;
    // A refusal spends the click too; left in place, it could be taken for a later navigation that
    // happens to match.
    EXPECT_FALSE(clicked.Holds()) << c.what;
  }
}

// A script's click of a link (in a frame, or one never placed in a page) carries no button.
TEST(RememberedClick, APointersActivationCountsOnlyForTheEnginesLeftButtonNavigation) {
  // The left button matters only for a click remembered as the pointer's. Enter carries no button
  // yet counts, so requiring one throughout would refuse the keyboard.
  struct Case {
    const char* what;
    bool byPointer;
    bool leftButton;
    bool byPerson;
  } const cases[] = {
      {"the pointer's click, the left button", true, true, true},
      {"the pointer's click, a script's navigation of the address", true, false, false},
      {"Enter on the link", false, false, true},
  };
  for (const Case& c : cases) {
    RememberedClick clicked;
    clicked.Remember({kDocument, kStore, c.byPointer});
    EXPECT_EQ(clicked.TakeFor({kDocument, true, true, false, c.leftButton}, kStore), c.byPerson) << c.what;
  }
}

// The frame's navigation is refused but still consumes the click, so the matching link right after
// it is refused as well. Forget has the same effect without any navigation.
TEST(RememberedClick, AClickCountsForOneDecisionAtMost) {
  RememberedClick clicked;
  const EngineNavigation link{kDocument, true, true, false};
  EXPECT_FALSE(clicked.TakeFor(link, kStore));
  clicked.Remember({kDocument, kStore});
  EXPECT_FALSE(clicked.TakeFor({"http://127.0.0.5/frame.htm", false, false, false}, kStore));
  EXPECT_FALSE(clicked.TakeFor(link, kStore));
  clicked.Remember({kDocument, kStore});
  clicked.Forget();
  EXPECT_FALSE(clicked.TakeFor(link, kStore));
}

// Addresses match as exact text: without the slash before the query nothing is found and nothing
// dropped. From blank, blank, shop, taking about:blank must use the older duplicate and leave 2;
// using the newer would drop the older as well and leave 1. Taking the shop address then drops the
// blank still ahead of it, leaving 0.
TEST(Approvals, EachIsUsedOnceAndUsingOneDropsThoseAskedBefore) {
  Approvals approvals;
  approvals.Add("about:blank");
  approvals.Add("about:blank");
  approvals.Add("http://127.0.0.5/?shop=1");
  EXPECT_FALSE(approvals.Take("http://127.0.0.5?shop=1"));
  EXPECT_TRUE(approvals.Take("about:blank"));
  EXPECT_EQ(approvals.Count(), 2u);
  EXPECT_TRUE(approvals.Take("http://127.0.0.5/?shop=1"));
  EXPECT_EQ(approvals.Count(), 0u);
  EXPECT_FALSE(approvals.Take("about:blank"));
  EXPECT_FALSE(approvals.Take("http://127.0.0.5/?shop=1"));
}

TEST(PageTrust, APageAnotherHostSentTheWindowToCountsClicksOnceThePersonActsOnIt) {
  constexpr char kOther[] = "http://127.0.0.6/page.htm";
  constexpr char kLanding[] = "http://127.0.0.5/landing.htm";
  struct Step {
    enum Kind { Ask, AskHosts, AskRedirect, Commit, Point, Tab } kind;
    const char* url = "";
    // Commit gives the pointer's position as the page appears, Point a later one. From 10,10,
    // moving to 14,6 is 4 on each axis and does not count; 40,10 is 30 away and does.
    int x = 0;
    int y = 0;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool trusted;
  } const cases[] = {
      {"the host's own page", {{Step::AskHosts, kStore}, {Step::Commit, kStore, 10, 10}}, true},
      {"a page of the same host",
       {{Step::AskHosts, kStore}, {Step::Commit, kStore}, {Step::Ask, kLanding}, {Step::Commit, kLanding}},
       true},
      {"sent from another host",
       {{Step::AskHosts, kOther},
        {Step::Commit, kOther, 10, 10},
        {Step::Ask, kLanding},
        {Step::Commit, kLanding, 10, 10}},
       false},
      {"the pointer trembles",
       {{Step::AskHosts, kOther},
        {Step::Commit, kOther},
        {Step::Ask, kLanding},
        {Step::Commit, kLanding, 10, 10},
        {Step::Point, "", 14, 6}},
       false},
      {"the pointer moves",
       {{Step::AskHosts, kOther},
        {Step::Commit, kOther},
        {Step::Ask, kLanding},
        {Step::Commit, kLanding, 10, 10},
        {Step::Point, "", 40, 10}},
       true},
      {"Tab",
       {{Step::AskHosts, kOther}, {Step::Commit, kOther}, {Step::Ask, kLanding}, {Step::Commit, kLanding}, {Step::Tab}},
       true},
      {"the same host after it, before the person acts",
       {{Step::AskHosts, kOther},
        {Step::Commit, kOther},
        {Step::Ask, kLanding},
        {Step::Commit, kLanding},
        {Step::Ask, kStore},
        {Step::Commit, kStore}},
       false},
      {"the host's address redirected within its host",
       {{Step::AskHosts, "http://127.0.0.5/?shop=1"}, {Step::AskRedirect, kStore}, {Step::Commit, kStore}},
       true},
      {"the host's address redirected to another host",
       {{Step::AskHosts, "http://127.0.0.5/?shop=1"}, {Step::AskRedirect, kOther}, {Step::Commit, kOther}},
       false},
      {"a page nobody asked about",
       {{Step::AskHosts, kStore}, {Step::Commit, kStore}, {Step::Commit, kLanding}},
       false},
      {"a local page to another local page",
       {{Step::AskHosts, "file:///opt/HTML/index.htm"},
        {Step::Commit, "file:///opt/HTML/index.htm"},
        {Step::Ask, "file:///opt/HTML/help.htm"},
        {Step::Commit, "file:///opt/HTML/help.htm"}},
       true},
      {"a page-made address of no host",
       {{Step::AskHosts, kStore}, {Step::Commit, kStore}, {Step::Ask, "about:blank"}, {Step::Commit, "about:blank"}},
       false},
  };
  for (const Case& c : cases) {
    PageTrust trust;
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Ask:
          trust.Asked(s.url, false, false);
          break;
        case Step::AskHosts:
          trust.Asked(s.url, true, false);
          break;
        case Step::AskRedirect:
          trust.Asked(s.url, false, true);
          break;
        case Step::Commit:
          trust.Committed(s.url, s.x, s.y);
          break;
        case Step::Point:
          trust.PointerAt(s.x, s.y);
          break;
        case Step::Tab:
          trust.FocusMoved();
          break;
      }
    }
    EXPECT_EQ(trust.Trusted(), c.trusted) << c.what;
  }
}

// Local files share the non-empty name "file:" while about:blank has none, in line with the trust
// rows: file to file keeps trust, about:blank does not get it.
TEST(PageTrust, HostsAreNamedWithTheirPortsWithoutUserOrCase) {
  EXPECT_EQ(PageTrust::HostOf("http://User@Store.Example:8080/a?b#c"), "store.example:8080");
  EXPECT_EQ(PageTrust::HostOf("HTTPS://store.example"), "store.example");
  EXPECT_EQ(PageTrust::HostOf("file:///opt/HTML/index.htm"), "file:");
  EXPECT_EQ(PageTrust::HostOf("mailto:a@b"), "");
  EXPECT_EQ(PageTrust::HostOf("about:blank"), "");
}
