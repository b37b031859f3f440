// Outline trees: visible rows and the row lookup the tree view uses.
#include <gtest/gtest.h>

#include "VObjectArray.h"
#include "VString.h"
#include "VTree.h"

using namespace VFoundation;

namespace {

// root: A, B (a tree of B1 and B2), C.
class TreeTest : public testing::Test {
 protected:
  // The tree keeps its own reference to each child, so after the final Release root alone keeps b
  // alive. The pointer stays usable in the tests until root is destroyed or drops it.
  void SetUp() override {
    b->SetContent(&bContent);
    b->AddChild(&b1);
    b->AddChild(&b2);
    root.AddChild(&a);
    root.AddChild(b);
    root.AddChild(&c);
    b->Release();
  }

  VString a{"A"}, b1{"B1"}, b2{"B2"}, c{"C"}, bContent{"B"};
  // Declared after the strings so that it is destroyed before them, while the children it refers
  // to still exist.
  VTree root;
  VTree* b = new VTree();
};

TEST_F(TreeTest, VisibleRowsFollowTheWorkedExample) {
  EXPECT_EQ(root.CountVisibleNodes(), 6);
  struct Case {
    std::int32_t index;
    bool collapsed;
    VObject* expected;
    std::int32_t depth;
  } cases[] = {
      {0, false, &a, 0}, {1, false, b, 1},       {2, false, &b1, 1},      {3, false, &b2, 1},
      {4, false, &c, 0}, {5, false, nullptr, 0}, {-1, false, nullptr, 1}, {0, true, &a, 0},
      {1, true, b, 1},   {2, true, &c, 0},       {3, true, nullptr, 0},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(testing::Message() << "index " << one.index << (one.collapsed ? " collapsed" : ""));
    if (one.collapsed) {
      b->Collapse();
    } else {
      b->Expand();
    }
    std::int32_t depth = 0;
    EXPECT_EQ(root.NodeAtVisibleIndex(one.index, &depth), one.expected);
    EXPECT_EQ(depth, one.depth);
  }
  EXPECT_TRUE(b->IsCollapsed());
  // The last case left b collapsed, so root, A, B and C remain.
  EXPECT_EQ(root.CountVisibleNodes(), 4);
  root.Collapse();
  EXPECT_EQ(root.CountVisibleNodes(), 1);
  EXPECT_EQ(root.NodeAtVisibleIndex(0), &a) << "the lookup walks children whatever the node's own state";
}

TEST_F(TreeTest, NestedTreesAddTheirDepthAndLeavesHaveNoRows) {
  VTree* inner = new VTree();
  VString* deep = VString::CreateWithString("deep");
  inner->AddChild(deep);
  deep->Release();
  b->GetChildren()->ReplaceObjectAtIndex(inner, 0);
  inner->Release();
  // root: A, B(inner(deep), B2), C
  std::int32_t depth = 0;
  // The rows are A, B, inner, deep, B2, C, so deep is index 3, and its depth of 2 comes from B and
  // inner.
  EXPECT_EQ(root.NodeAtVisibleIndex(3, &depth), deep);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(root.CountVisibleNodes(), 7);

  VTree leaf;
  EXPECT_EQ(leaf.CountVisibleNodes(), 1);
  EXPECT_EQ(leaf.NodeAtVisibleIndex(0), nullptr);
  EXPECT_FALSE(leaf.AddChild(nullptr));
  // A refused null child does not create the child array either.
  EXPECT_EQ(leaf.GetChildren(), nullptr);
}

TEST_F(TreeTest, ContentIsRetainedAndReleased) {
  EXPECT_EQ(b->GetContent(), &bContent);
  std::int32_t held = bContent.RetainCount();
  b->SetContent(&bContent);
  EXPECT_EQ(bContent.RetainCount(), held);
  b->SetContent(nullptr);
  EXPECT_EQ(bContent.RetainCount(), held - 1);
  EXPECT_EQ(b->GetContent(), nullptr);
}

}  // namespace
