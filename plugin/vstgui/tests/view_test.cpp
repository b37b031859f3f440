// CView and CViewContainer on memory contexts: drawing, lookup, input routing, focus walk.
#include <gtest/gtest.h>

#include "toolkit_test_support.h"
#include "vstgui/CViewContainer.h"

using namespace toolkit_tests;

// A shortened name such as "CVie" must not match, which rules out a prefix comparison. The
// container answers to its base's name as well as its own, and a null name answers false.
TEST(View, ClassChainIsAnsweredByWholeNames) {
  CView view(CRect(0, 0, 10, 10));
  CViewContainer container(CRect(0, 0, 10, 10), nullptr);
  struct Case {
    const CView* view;
    const char* name;
    bool expected;
  } cases[] = {
      {&view, "CView", true},
      {&view, "CVie", false},
      {&view, "CViewContainer", false},
      {&container, "CView", true},
      {&container, "CViewContainer", true},
      {&container, "CFrame", false},
      {&view, nullptr, false},
  };
  // The message swaps a null name for the text "null", since streaming a null char pointer is
  // undefined.
  for (const Case& c : cases) EXPECT_EQ(c.view->isTypeOf(c.name), c.expected) << (c.name ? c.name : "null");
}

TEST(View, HitTestIncludesEdgesAndSizeChangesLeaveMouseableArea) {
  CView view(CRect(10, 10, 20, 20));
  EXPECT_TRUE(view.hitTest(CPoint(20, 20)));
  EXPECT_TRUE(view.hitTest(CPoint(10, 10)));
  EXPECT_FALSE(view.hitTest(CPoint(21, 15)));
  CRect bigger(0, 0, 50, 50);
  // Cleared first, so the flag checked below can only come from setViewSize.
  view.setDirty(false);
  view.setViewSize(bigger);
  EXPECT_TRUE(view.isDirty());
  CRect area;
  EXPECT_EQ(view.getMouseableArea(area), CRect(10, 10, 20, 20));
  // (40, 40) lies inside the new size of 0 to 50 but outside the mouseable area of 10 to 20, so
  // hitTest goes by the area and not by the size.
  EXPECT_FALSE(view.hitTest(CPoint(40, 40)));
}

// The dirty flag goes down although nothing was painted: draws stays 0 after update(nullptr).
TEST(View, UpdateWithoutContextOrFrameOnlyClearsTheFlag) {
  ColourView view(CRect(0, 0, 5, 5), kRedish);
  view.setDirty(true);
  view.update(nullptr);
  EXPECT_FALSE(view.isDirty());
  EXPECT_EQ(view.draws, 0);
}

TEST(View, AttributesKeepTheirSizeHonestly) {
  CView view(CRect(0, 0, 1, 1));
  // Seven letters and the terminator fill exactly the 8 bytes that the first store reserves for
  // the entry.
  const char first[8] = "abcdefg";
  ASSERT_TRUE(view.setAttribute(7, 8, first));
  EXPECT_FALSE(view.setAttribute(7, 9, "123456789")) << "larger than the entry";
  ASSERT_TRUE(view.setAttribute(7, 3, "xyz"));
  std::int32_t size = 0;
  ASSERT_TRUE(view.getAttributeSize(7, size));
  EXPECT_EQ(size, 3) << "the new size is recorded, so no stale bytes come back";
  char out[8] = {};
  EXPECT_TRUE(view.getAttribute(7, sizeof out, out, size));
  // Only three bytes were stored, without a terminator, so the string is built from the reported
  // size.
  EXPECT_EQ(std::string(out, size), "xyz");
  EXPECT_TRUE(view.setAttribute(7, 8, first)) << "the entry's room is still there";
  EXPECT_FALSE(view.getAttribute(7, 4, out, size)) << "buffer too small";
  EXPECT_FALSE(view.getAttributeSize(8, size));
}

TEST(ViewContainer, DrawsBackgroundAndChildrenThroughItsOffscreenBitmap) {
  Surface s(60, 40, kPaper);
  CDrawContext context(nullptr, s.dc);
  CViewContainer container(CRect(10, 5, 50, 35), nullptr);
  container.setBackgroundColor(kBluish);
  // Child coordinates are relative to the container: with its origin at (10, 5), the child covers
  // x 15 to 24 and y 10 to 19 on the surface.
  auto* child = new ColourView(CRect(5, 5, 15, 15), kRedish);
  container.addView(child);
  container.draw(&context);
  EXPECT_TRUE(s.is(10, 5, kColorBlack)) << "fillRect leaves the off-screen bitmap's black top row";
  EXPECT_TRUE(s.is(10, 20, kColorBlack)) << "and its left column";
  EXPECT_TRUE(s.is(11, 6, kBluish));
  EXPECT_TRUE(s.is(15, 10, kRedish)) << "child at (5, 5) inside the container";
  EXPECT_TRUE(s.is(24, 19, kRedish));
  // The right and bottom edges are not painted: 10 + 15 = 25 and 5 + 15 = 20 already show the
  // background. hitTest, in contrast, counts both edges as inside.
  EXPECT_TRUE(s.is(25, 20, kBluish));
  EXPECT_TRUE(s.is(50, 20, kPaper));
  EXPECT_FALSE(container.isDirty());
}

TEST(ViewContainer, TransparentWithoutBackgroundDrawsOnlyChildren) {
  Surface s(40, 40, kPaper);
  CDrawContext context(nullptr, s.dc);
  CViewContainer container(CRect(0, 0, 40, 40), nullptr);
  container.useOffscreen(false);
  container.setTransparency(true);
  auto* child = new ColourView(CRect(10, 10, 20, 20), kGreenish);
  container.addView(child);
  container.draw(&context);
  // The child starts at (10, 10), so paper here shows that the container painted no background of
  // its own.
  EXPECT_TRUE(s.is(5, 5, kPaper));
  EXPECT_TRUE(s.is(15, 15, kGreenish));
}

TEST(ViewContainer, PartlyClippedChildIsDrawnAndStaysDirty) {
  Surface s(40, 40, kPaper);
  CDrawContext context(nullptr, s.dc);
  CViewContainer container(CRect(0, 0, 40, 40), nullptr);
  container.useOffscreen(false);
  auto* child = new ColourView(CRect(10, 10, 30, 30), kRedish);
  container.addView(child);
  // The clip ends at 20 while the child runs from 10 to 30, so only its top left quarter can be
  // painted.
  context.setClipRect(CRect(0, 0, 20, 20));
  container.drawRect(&context, CRect(0, 0, 20, 20));
  // A null region lifts the clip before the pixels are read back.
  win::SelectClipRgn(s.dc, nullptr);
  EXPECT_TRUE(s.is(15, 15, kRedish));
  EXPECT_TRUE(s.is(25, 25, kPaper)) << "outside the clip";
  EXPECT_TRUE(child->isDirty()) << "the rest is drawn later";
}

TEST(ViewContainer, ReferencesAndRemoval) {
  CViewContainer container(CRect(0, 0, 40, 40), nullptr);
  auto* view = new ColourView(CRect(0, 0, 5, 5), kRedish);
  container.addView(view);
  // Adding the same view twice is allowed and makes two entries. Each holds a reference besides
  // the one from new: 1 + 2 = 3.
  container.addView(view);
  EXPECT_EQ(container.getNbViews(), 2);
  EXPECT_EQ(view->getNbReference(), 3);
  // With false, the removal takes out one entry and gives up that entry's reference only, 3 - 1 =
  // 2. The entry that is left moves to index 0 and still makes the view a child.
  container.removeView(view, false);
  EXPECT_EQ(container.getNbViews(), 1);
  EXPECT_EQ(view->getNbReference(), 2);
  EXPECT_EQ(container.getView(0), view);
  EXPECT_EQ(container.getView(1), nullptr);
  EXPECT_TRUE(container.isChild(view));
}

TEST(ViewContainer, InputGoesToTheTopmostChild) {
  CViewContainer container(CRect(10, 10, 50, 50), nullptr);
  auto* lower = new ColourView(CRect(0, 0, 20, 20), kRedish);
  auto* upper = new ColourView(CRect(10, 10, 30, 30), kBluish);
  container.addView(lower);
  container.addView(upper);

  CPoint where(25, 25);  // (15, 15) in the container: both children
  container.mouse(nullptr, where, kLeftButton);
  ASSERT_EQ(upper->clicks.size(), 1u);
  EXPECT_EQ(upper->clicks[0], CPoint(15, 15));
  EXPECT_TRUE(lower->clicks.empty());

  // A child with its mouse disabled is passed over, so the same click now falls through to the one
  // beneath it.
  upper->setMouseEnabled(false);
  container.mouse(nullptr, where, kLeftButton);
  EXPECT_EQ(lower->clicks.size(), 1u);

  upper->handlesKeys = true;
  VstKeyCode key{'a', 0, 0};
  // 1 means that a child took the key and -1 that none did. The first call stops at upper; the
  // second goes on to lower, whose count is therefore 1.
  EXPECT_EQ(container.onKeyDown(key), 1);
  EXPECT_TRUE(lower->keys.empty()) << "children are asked from the last";
  upper->handlesKeys = false;
  EXPECT_EQ(container.onKeyDown(key), -1);
  EXPECT_EQ(lower->keys.size(), 1u);

  // (12, 12) is (2, 2) in the container, which only lower covers. (49, 49) becomes (39, 39), past
  // upper's edge at 30, so no child is there to answer.
  EXPECT_TRUE(container.onWheel(nullptr, CPoint(12, 12), -1.f));
  EXPECT_EQ(lower->wheelAt, CPoint(2, 2));
  EXPECT_FALSE(container.onWheel(nullptr, CPoint(49, 49), 1.f));
}

TEST(ViewContainer, GetViewAtDeepFindsTheInnermostChild) {
  CViewContainer outer(CRect(0, 0, 100, 100), nullptr);
  auto* inner = new CViewContainer(CRect(10, 10, 60, 60), nullptr);
  auto* leaf = new ColourView(CRect(5, 5, 15, 15), kRedish);
  inner->addView(leaf);
  outer.addView(inner);
  // The leaf spans 15 to 25 in outer's coordinates (10 + 5 to 10 + 15), so (20, 20) lies over
  // both. Only the deep search goes past inner.
  EXPECT_EQ(outer.getViewAt(CPoint(20, 20), false), inner);
  EXPECT_EQ(outer.getViewAt(CPoint(20, 20), true), leaf);
  EXPECT_EQ(outer.getViewAt(CPoint(50, 50), true), nullptr) << "the nested container's own answer";
  EXPECT_EQ(outer.getViewAt(CPoint(80, 80), true), nullptr);
  CPoint p(20, 20);
  // Only the origin of the surrounding container is taken off, 20 - 10 = 10. The result is in
  // inner's coordinates; the leaf's own offset of 5 stays in it.
  leaf->frameToLocal(p);
  EXPECT_EQ(p, CPoint(10, 10));
  leaf->localToFrame(p);
  EXPECT_EQ(p, CPoint(20, 20));
}
