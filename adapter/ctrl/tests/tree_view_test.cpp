/*
 * Checks how a CtrlTreeView lays out, scrolls, toggles and draws the rows of a VTree. Helpers
 * build small reference-counted trees, and TreeWindow puts a view of one into a test window. The
 * tests then send keys, clicks, wheel turns or slider events and read back the first row, the
 * slider and the tree. The arithmetic rests on rows 15 pixels high starting at y 2, ten of which
 * fit the view. The root gets no row on screen, yet it counts as a visible node and in the thumb's
 * proportion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTreeView.h"
#include "CtrlTreeViewStyle.h"
#include "FoundationLibrary.h"
#include "VTree.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/input.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kNavyPaper;
using VFoundation::VTree;

namespace {

const VColour kGuideGrey(128, 128, 128, 255);

class TreeViewTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  // Styles registered by one test would otherwise still be there for the next.
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// The tree takes its own reference in AddChild, so the one from new is released here.
void AddLeaf(VTree* tree, const std::string& text) {
  auto* leaf = new VString(text.c_str());
  tree->AddChild(leaf);
  leaf->Release();
}

// A new sub-tree titled `title` with `leaves` leaves, added to `parent`.
VTree* AddSubtree(VTree* parent, const char* title, int leaves, bool collapsed) {
  auto* subtree = new VTree();
  auto* text = new VString(title);
  subtree->SetContent(text);
  text->Release();
  // A sub-tree "open" with 2 leaves gets "open 0" and "open 1".
  for (int i = 0; i < leaves; ++i) AddLeaf(subtree, std::string(title) + " " + std::to_string(i));
  if (collapsed) subtree->Collapse();
  parent->AddChild(subtree);
  // From here on `parent` keeps the sub-tree alive, so the returned pointer is borrowed and
  // callers must not release it.
  subtree->Release();
  return subtree;
}

// A root with `leaves` plain rows below it.
VTree* FlatTree(int leaves) {
  // The caller owns this reference and has to release it, which it can do as soon as a view has
  // the tree.
  auto* root = new VTree();
  for (int i = 0; i < leaves; ++i) AddLeaf(root, "row " + std::to_string(i));
  return root;
}

// A view of the tree placed in a window: 150 high, so 10 visible rows.
struct TreeWindow {
  explicit TreeWindow(VTree* tree, CtrlStyle* style = nullptr) : window(240, 200) {
    view = new CtrlTreeView(style);
    view->SetTree(tree);
    view->Create(4, {{20, 10}, {200, 150}}, window.root, &listener);
    // The window's root keeps the view now, so `view` is a borrowed pointer.
    view->Release();
  }
  ctrltest::RootWindow window;
  ctrltest::Listener listener;
  CtrlTreeView* view;
};

TEST_F(TreeViewTest, PlacingAViewSizesItsRowsAndScrollControls) {
  VTree* tree = FlatTree(25);
  TreeWindow w(tree);
  // The view holds its own reference, so the tree can still be compared below.
  tree->Release();
  CtrlTreeView* view = w.view;
  EXPECT_EQ(view->GetVisibleRows(), 10);
  EXPECT_EQ(view->GetTree(), tree);
  struct Placed {
    Ctrl* control;
    std::int32_t id;
    SRect frame;
    const char* text;
  };
  // The three controls share a strip 16 wide at the right edge, from x 184 to 200. The buttons
  // take 18 each at the bottom, which leaves 150 - 2 x 18 = 114 for the slider.
  const std::vector<Placed> placed = {{view->GetSlider(), 1, {{184, 0}, {16, 114}}, ""},
                                      {view->GetUpButton(), 2, {{184, 114}, {16, 18}}, "^"},
                                      {view->GetDownButton(), 3, {{184, 132}, {16, 18}}, "v"}};
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.id);
    EXPECT_EQ(p.control->GetId(), p.id);
    EXPECT_EQ(p.control->GetParent(), view);
    EXPECT_EQ(p.control->GetFrame().origin.x, p.frame.origin.x);
    EXPECT_EQ(p.control->GetFrame().origin.y, p.frame.origin.y);
    EXPECT_EQ(p.control->GetSize().width, p.frame.size.width);
    EXPECT_EQ(p.control->GetSize().height, p.frame.size.height);
    EXPECT_STREQ(p.control->GetText().CString(), p.text);
  }
  EXPECT_FLOAT_EQ(view->GetSlider()->GetThumbProportion(), 10.0f / 26.0f) << "the root's own row is counted";
  EXPECT_FLOAT_EQ(view->GetSlider()->GetFloatValue(), 0.0f);
}

TEST_F(TreeViewTest, TheFirstRowRunsFromZeroToTheLastFullPage) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::int32_t first;
  };
  // 25 rows below the root, 10 visible: the first row runs from 0 to 15.
  const std::vector<Case> cases = {
      {"down arrow", {win::VK_DOWN}, 1},
      {"up arrow at the top", {win::VK_UP}, 0},
      {"page down", {win::VK_NEXT}, 10},
      {"page down twice stops at the last position", {win::VK_NEXT, win::VK_NEXT}, 15},
      {"page down, up arrow", {win::VK_NEXT, win::VK_UP}, 9},
      {"to the end and a page back", {win::VK_NEXT, win::VK_NEXT, win::VK_NEXT, win::VK_PRIOR}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new view, since the first row would carry over.
    VTree* tree = FlatTree(25);
    TreeWindow w(tree);
    tree->Release();
    // A page is 10 rows and the result is held within 0 to 15: three pages down give 10, 15, 15,
    // and a page up then gives 5. A key that changes nothing, such as up at the top, still counts
    // as taken.
    for (int key : c.keys) EXPECT_TRUE(w.view->OnKeyDown(key, 0));
    EXPECT_EQ(w.view->GetFirstRow(), c.first);
    EXPECT_FALSE(w.view->OnKeyDown(win::VK_HOME, 0)) << "other keys are not taken";
  }
}

TEST_F(TreeViewTest, TheSliderTheButtonsAndTheWheelScrollTheRows) {
  VTree* tree = FlatTree(25);
  TreeWindow w(tree);
  tree->Release();
  CtrlTreeView* view = w.view;
  // The view scrolls on the slider's activated event, which the test hands over itself after
  // setting the value.
  view->GetSlider()->SetFloatValue(1.0f);
  view->OnEvent(GetSharedEvent(view->GetSlider(), kEventActivated, 0));
  EXPECT_EQ(view->GetFirstRow(), 15) << "the slider's end is the last full page";
  view->GetSlider()->SetFloatValue(0.5f);
  view->OnEvent(GetSharedEvent(view->GetSlider(), kEventActivated, 0));
  EXPECT_EQ(view->GetFirstRow(), 8) << "floor(0.5 x 15 + 0.5)";

  // Clicks on the down button, by scripted input.
  w.window.Click(20 + 190, 10 + 140);
  EXPECT_EQ(view->GetFirstRow(), 9);
  // Window points are the view's origin (20, 10) plus a point in the view. Here y 120 falls in the
  // up button, 114 to 132; y 140 above fell in the down button, 132 to 150.
  w.window.Click(20 + 190, 10 + 120);
  EXPECT_EQ(view->GetFirstRow(), 8) << "the up button";
  // The way back divides by 16, not by the 15 that turns a slider value into a row, so row 8 puts
  // the slider at 0.5.
  EXPECT_FLOAT_EQ(view->GetSlider()->GetFloatValue(), 8.0f / 16.0f) << "the slider follows the buttons";

  view->GetSlider()->SetFloatValue(0.0f);
  view->OnEvent(GetSharedEvent(view->GetSlider(), kEventActivated, 0));
  EXPECT_EQ(view->GetFirstRow(), 0);
  // The point lies over the rows, not over the slider, and the view must still take the wheel.
  EXPECT_TRUE(view->OnMouseWheel({50, 50}, -1.0f, 0)) << "the wheel goes to the slider";
  EXPECT_GT(view->GetFirstRow(), 0) << "a notch towards the user scrolls down";
}

TEST_F(TreeViewTest, ClicksOnBoxesToggleSubTreesAndClicksOnTextAreLeftToOthers) {
  // The test keeps its own reference to the end because it goes on counting nodes in the tree.
  auto* tree = new VTree();
  VTree* folder = AddSubtree(tree, "folder", 3, true);
  AddLeaf(tree, "loose");
  AddSubtree(tree, "open", 2, false);
  TreeWindow w(tree);
  CtrlTreeView* view = w.view;
  // Rows: folder (collapsed), loose, open, open 0, open 1; N counts the root too.
  EXPECT_EQ(tree->CountVisibleNodes(), 6);
  struct Case {
    const char* name;
    SPoint point;
    bool taken;
    std::int32_t rowsAfter;
  };
  // Row r spans y from 2 + 15 r; a top-level sub-tree's box column ends at x 8, a
  // top-level leaf's at x 0.
  const std::vector<Case> cases = {
      {"the folder's box expands it", {5, 10}, true, 9},
      {"the folder's text", {30, 10}, false, 9},
      {"the folder's box again collapses it", {8, 3}, true, 6},
      {"a leaf's guide column", {0, 20}, true, 6},
      {"a leaf's text", {5, 20}, false, 6},
      {"below the last row", {5, 2 + 15 * 7}, true, 6},
      {"below the visible rows", {5, 2 + 15 * 12}, true, 6},
  };
  // The cases share one view, so their order matters. Expanding the folder adds its 3 leaves, 6 to
  // 9, and the third case collapses it again. That puts `loose` back on row 1, where the leaf
  // cases click: (20 - 2) / 15 gives 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clicks under the rows are taken without effect: y 107 is row 7 where only five rows exist,
    // and y 182 is row 12, past the ten visible ones.
    EXPECT_EQ(view->OnLeftButtonDown(c.point, 0), c.taken);
    EXPECT_EQ(tree->CountVisibleNodes(), c.rowsAfter);
    EXPECT_EQ(view->GetFirstRow(), 0);
  }
  EXPECT_TRUE(folder->IsCollapsed());
  // The point below toggled the folder earlier, so the refusal comes from the disabled state
  // alone.
  view->SetEnabled(false);
  EXPECT_FALSE(view->OnLeftButtonDown({5, 10}, 0)) << "a disabled view takes nothing";
  tree->Release();
}

TEST_F(TreeViewTest, ExpandingKeepsTheFirstRowAndCollapsingHoldsItAtTheLastPosition) {
  VTree* tree = FlatTree(20);
  // Added last, the folder takes row 20, and its leaves take rows 21 to 30 once it is expanded.
  VTree* folder = AddSubtree(tree, "folder", 10, true);
  TreeWindow w(tree);
  tree->Release();
  CtrlTreeView* view = w.view;
  // 21 rows below the root, 10 visible: the last position is 11, where the folder (row
  // 20) shows on the last visible row.
  for (int key : {win::VK_NEXT, win::VK_DOWN, win::VK_DOWN}) view->OnKeyDown(key, 0);
  // Page down goes to 10, the first down key to 11, and the second is held there.
  EXPECT_EQ(view->GetFirstRow(), 11);
  // The tenth row on screen starts at y 2 + 15 x 9 = 137, and 5 more pixels land in its box.
  const std::int32_t lastRowY = 2 + 15 * 9 + 5;
  EXPECT_TRUE(view->OnLeftButtonDown({5, lastRowY}, 0)) << "the folder's box";
  EXPECT_FALSE(folder->IsCollapsed());
  EXPECT_EQ(view->GetFirstRow(), 11) << "expanding keeps the first row";
  // The 21 rows, the 10 leaves now shown and the root make 32.
  EXPECT_FLOAT_EQ(view->GetSlider()->GetThumbProportion(), 10.0f / 32.0f) << "the thumb follows the rows";
  view->OnKeyDown(win::VK_NEXT, 0);
  EXPECT_EQ(view->GetFirstRow(), 21) << "31 rows below the root now";
  for (int i = 0; i < 11; ++i) view->OnKeyDown(win::VK_UP, 0);
  EXPECT_EQ(view->GetFirstRow(), 10);
  view->OnKeyDown(win::VK_DOWN, 0);
  ASSERT_EQ(view->GetFirstRow(), 11);
  // The folder's rows end the list; collapsing it from a later first row would leave the
  // view scrolled past its end.
  for (int i = 0; i < 9; ++i) view->OnKeyDown(win::VK_DOWN, 0);
  ASSERT_EQ(view->GetFirstRow(), 20);
  EXPECT_TRUE(view->OnLeftButtonDown({5, 2 + 5}, 0)) << "the folder's box on the top row";
  EXPECT_TRUE(folder->IsCollapsed());
  // With 21 rows again the last position is 21 - 10 = 11, so a first row of 20 has to be pulled
  // back.
  EXPECT_EQ(view->GetFirstRow(), 11) << "held at the last position";
  EXPECT_FLOAT_EQ(view->GetSlider()->GetThumbProportion(), 10.0f / 22.0f);
}

TEST_F(TreeViewTest, RowsDrawTextBoxesAndGuideLines) {
  auto* tree = new VTree();
  VTree* folder = AddSubtree(tree, "folder", 1, false);
  AddSubtree(folder, "inner", 1, true);
  AddSubtree(tree, "closed", 2, true);
  CtrlTreeView view;
  view.SetTree(tree);
  tree->Release();
  // Drawing needs neither parent nor listener, as DrawContent is called directly on a surface
  // slightly larger than the view.
  view.Create(1, {{0, 0}, {120, 150}}, nullptr, nullptr);
  ctrltest::Surface surface(130, 160, kNavyPaper);
  view.DrawContent(surface.context);
  // Rows: folder (depth 1), folder 0 (leaf, depth 1), inner (depth 2), closed (depth 1).
  struct Pixel {
    const char* what;
    int x, y;
    VColour colour;
  };
  const std::vector<Pixel> pixels = {
      {"the folder's box frame", 1, 7, kBlack},
      {"inside the folder's box", 2, 8, kWhite},
      {"the folder's minus", 4, 11, kBlack},
      {"no plus in an open box", 5, 9, kWhite},
      {"the leaf's guide line", 5, 19 + 2, kGuideGrey},
      {"the inner box", 9, 34 + 3, kBlack},
      {"the inner box's plus", 13, 34 + 5, kBlack},
      {"the level line beside the inner box", 5, 34 + 1, kGuideGrey},
      {"the closed box's plus", 5, 49 + 5, kBlack},
      {"the text area's frame", 0, 149, kBlack},
      {"the text area's right edge", 103, 100, kBlack},
      {"nothing below the rows", 50, 120, kNavyPaper},
  };
  // Rows start at y 2, 17, 32 and 47, and each level moves a box 8 pixels right: the folder's
  // frame is hit at (1, 7), the inner one's at (9, 37). Seven pixels below a row's top, plus and
  // minus differ: (5, 9) is white in the open box, (5, 54) black in the closed one. The edge at x
  // 103 is the last column before the controls, 120 - 16 = 104.
  for (const Pixel& p : pixels) EXPECT_TRUE(surface.Is(p.x, p.y, p.colour)) << p.what;
  // Text lies right of each box, in black.
  bool allBlack = false;
  ctrltest::Surface text(130, 160, kNavyPaper);
  CtrlTreeView plain;
  auto* one = new VTree();
  AddLeaf(one, "WWWW");
  plain.SetTree(one);
  one->Release();
  plain.Create(1, {{0, 0}, {120, 150}}, nullptr, nullptr);
  // A style made without arguments must draw no frame: black at x 0, as in the first view, would
  // fail the check on `left`.
  auto* style = new CtrlTreeViewStyle();
  plain.SetTreeStyle(style);
  style->Release();
  plain.DrawContent(text.context);
  (void)allBlack;
  // Only the text inks the rows' area (the slider and buttons stand right of x 104).
  int left = 1000, top = 1000, bottom = -1;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 104; ++x)
      if (!text.Is(x, y, kNavyPaper)) {
        // Blended shades fail here, so text has to be drawn without smoothing.
        EXPECT_TRUE(text.Is(x, y, kBlack) || text.Is(x, y, kGuideGrey)) << x << "," << y;
        if (text.Is(x, y, kBlack)) {
          // Black alone counts towards the extent, so a grey guide line left of the text does not
          // move `left`.
          left = std::min(left, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
  EXPECT_GE(left, 6) << "a top-level leaf's text starts at x 6";
  EXPECT_GE(top, 5);
  EXPECT_LT(bottom, 20);
}

TEST_F(TreeViewTest, OnlyATreeBecomesTheModel) {
  VTree* tree = FlatTree(2);
  CtrlTreeView view;
  view.SetTree(tree);
  auto* text = new VString("not a tree");
  // SetTree accepts a pointer to a string as well, so the type has to be checked at run time.
  view.SetTree(text);
  EXPECT_EQ(view.GetTree(), tree) << "the previous tree stays";
  // A refused object must not be retained, or it would leak.
  EXPECT_EQ(text->RetainCount(), 1);
  // Null, unlike an object of the wrong type, clears the model.
  view.SetTree(nullptr);
  EXPECT_EQ(view.GetTree(), nullptr);
  text->Release();
  tree->Release();
}

TEST_F(TreeViewTest, TheStyleGivesTheSliderAndButtonsTheirStylesAndEnteringIsPassedOn) {
  auto* sliderStyle = new CtrlSliderStyle();
  auto* up = new CtrlButtonStyle();
  auto* down = new CtrlButtonStyle();
  auto* style = new CtrlTreeViewStyle(sliderStyle, up, down);
  {
    // Part styles arrive by two ways, the constructor here and SetTreeStyle below, and both must
    // hand them on.
    CtrlTreeView made(style);
    EXPECT_EQ(made.GetSlider()->GetStyle(), sliderStyle);
    EXPECT_EQ(made.GetUpButton()->GetStyle(), up);
    EXPECT_EQ(made.GetDownButton()->GetStyle(), down);
  }
  VTree* tree = FlatTree(3);
  TreeWindow w(tree);
  tree->Release();
  w.view->SetTreeStyle(style);
  EXPECT_EQ(w.view->GetStyle(), style);
  EXPECT_EQ(w.view->GetSlider()->GetStyle(), sliderStyle);
  EXPECT_EQ(w.view->GetDownButton()->GetStyle(), down);
  // A button style has no part styles to give, so the up button keeps the one it has.
  w.view->SetTreeStyle(up);
  EXPECT_EQ(w.view->GetUpButton()->GetStyle(), up) << "another style leaves the parts alone";
  // Drops what was reported so far, so that just the two events below are counted.
  w.listener.events.clear();
  w.view->GetUpButton()->OnMouseEnter();
  w.view->GetUpButton()->OnMouseLeave();
  ASSERT_EQ(w.listener.events.size(), 2u);
  EXPECT_EQ(w.listener.events[0].type, kEventMouseEntered);
  // The source stays the button, not the view that passes the event on.
  EXPECT_EQ(w.listener.events[0].source, w.view->GetUpButton());
  EXPECT_EQ(w.listener.events[1].type, kEventMouseLeft);
  // These are the test's own references; `w` is still alive, so its controls must hold theirs.
  for (CtrlStyle* made : std::initializer_list<CtrlStyle*>{sliderStyle, up, down, style}) made->Release();
}

}  // namespace
