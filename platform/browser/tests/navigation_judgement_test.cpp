// Which navigations count as a person's click on a link, and how the host's own addresses
// are used up.
#include <gtest/gtest.h>

#include "Approvals.h"
#include "RememberedClick.h"

using namespace browser;

namespace {

constexpr char kStore[] = "http://127.0.0.5/index.htm";
constexpr char kDocument[] = "forvane://127.0.0.5/doc.xml";

}  // namespace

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
    EXPECT_FALSE(clicked.Holds()) << c.what;
  }
}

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
