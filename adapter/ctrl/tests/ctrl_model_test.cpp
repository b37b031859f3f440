/*
 * Pins down the behaviour of Ctrl and CtrlStyle that the concrete controls build on: the tree, hit
 * testing, events, focus and capture, values, drawing and copying. Probe controls record what
 * reaches them, and a Top acts as the parent in place of a real root. Focus, capture and the style
 * registry are shared by all tests and there is no fixture here, so a test that sets them also
 * clears them. A parent holds one reference to each child and the creator another, which is why
 * retain counts are among the checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Ctrl.h"
#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VException.h"
#include "VPoint.h"
#include "VValue.h"
#include "support/ctrl_probes.h"
#include "win/testing/prompts.h"

using namespace VCtrl;
using ctrltest::Listener;
using ctrltest::Probe;

namespace {

// A parent that keeps what reaches the top of the tree.
class Top : public Probe {
 public:
  Top() : Probe("top") {}
};

TEST(CtrlModelTest, ANewControlIsEnabledVisibleAtDepthOneAndAlone) {
  Ctrl first;
  Ctrl second;
  EXPECT_EQ(first.GetFlags(), 6u);
  EXPECT_EQ(first.GetDepth(), 1);
  EXPECT_EQ(first.GetStyle(), nullptr);
  EXPECT_EQ(first.GetParent(), nullptr);
  // A new control has no child list at all, so callers have to expect null here and not an empty
  // list.
  EXPECT_EQ(first.GetChildren(), nullptr);
  EXPECT_EQ(first.GetListener(), nullptr);
  EXPECT_STREQ(first.GetName()->CString(), "");
  // Serials follow the order of construction, so no other control may be created between these
  // two.
  EXPECT_EQ(second.GetSerial(), first.GetSerial() + 1);
  EXPECT_STREQ(first.GetClassName(), "Ctrl");
  first.SetName("knob");
  first.SetId(7);
  first.SetFrame(1, 2, 30, 40);
  // Without a parent the absolute rectangle equals the control's own frame.
  EXPECT_STREQ(first.Description().CString(), "Ctrl (name: knob id:7, Rect[1,2,30,40] AbsRect[1,2,30,40])");
  // Without a parent or root nothing answers.
  SPoint where{9, 9};
  first.GetMousePosition(where, nullptr);
  // The point is overwritten, not left at the 9 it came with.
  EXPECT_EQ(where.x, 0);
  EXPECT_FALSE(first.StartTimer(1, 100, nullptr));
  EXPECT_FALSE(first.StopTimer(1, nullptr));
  EXPECT_FALSE(first.StartDrag(&second, &second));
  EXPECT_EQ(first.GetRoot(), nullptr);
}

// Hiding a hidden control is no change and must not invalidate again; the one area reported is the
// child's frame. Highlighting works on a control without a style, but a style has to carry
// kStyleHighlight to allow it.
TEST(CtrlModelTest, VisibilityInvalidatesOnceAndHighlightFollowsTheStyle) {
  Top top;
  auto* child = new Probe("child");
  child->Create(1, {{5, 6}, {10, 10}}, &top, nullptr);
  child->Release();
  child->SetVisible(false);
  child->SetVisible(false);
  ASSERT_EQ(top.invalidations.size(), 1u);
  EXPECT_EQ(top.invalidations[0].origin.x, 5);
  EXPECT_EQ(top.invalidations[0].size.width, 10);

  struct Case {
    const char* name;
    std::uint32_t styleFlags;  // ~0: no style
    bool highlighted;
  };
  const Case cases[] = {
      {"no style", ~0u, true},
      {"a style without the flag", 0, false},
      {"a style with the flag", kStyleHighlight, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlStyle* style = c.styleFlags == ~0u ? nullptr : new CtrlStyle(nullptr, c.styleFlags);
    Ctrl control(nullptr, style);
    control.SetHighlighted(true);
    EXPECT_EQ(control.IsHighlighted(), c.highlighted);
    if (style) style->Release();
  }
}

TEST(CtrlModelTest, ChildrenJoinOnceMoveToTheEndAndFollowTheirParent) {
  Top top;
  top.SetFrame(10, 20, 100, 100);
  auto* a = new Probe("a");
  auto* b = new Probe("b");
  EXPECT_TRUE(a->Create(1, {{5, 5}, {10, 10}}, &top, nullptr));
  b->Create(2, {{7, 8}, {10, 10}}, &top, nullptr);
  // The parent's origin is added to the child's own: 10 + 5 = 15 across and 20 + 5 = 25 down.
  EXPECT_EQ(a->GetAbsoluteRect().origin.x, 15);
  EXPECT_EQ(a->GetAbsoluteRect().origin.y, 25);
  // A child that is already in the list is refused, so it cannot appear twice.
  EXPECT_FALSE(top.AddChild(a));
  EXPECT_EQ(top.GetChildren()->Count(), 2);
  EXPECT_TRUE(a->SetParent(&top));  // the current parent: to the end
  EXPECT_EQ(top.GetChildren()->ObjectAtIndex(1), a);
  EXPECT_EQ(top.GetChildren()->Count(), 2);
  top.MoveBy(3, 4);
  // Moving the parent carries the children along without touching their frames: 15 + 3 = 18 for a,
  // and 20 + 8 + 4 = 32 for b.
  EXPECT_EQ(a->GetAbsoluteRect().origin.x, 18);
  EXPECT_EQ(b->GetAbsoluteRect().origin.y, 32);
  EXPECT_EQ(b->GetAbsolutePosition().y, 32);

  auto* grandchild = new Probe("deep");
  grandchild->Create(3, {{1, 1}, {2, 2}}, b, nullptr);
  grandchild->Release();
  // With false the search stops at direct children; with true it goes down the whole tree.
  EXPECT_EQ(top.FindChildByName("deep", false), nullptr);
  EXPECT_EQ(top.FindChildByName("deep", true), grandchild);
  std::int32_t index = -1;
  EXPECT_EQ(top.FindChildById(2, &index), b);
  // b is first now because SetParent moved a to the end.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(top.FindChildById(9), nullptr);

  Probe stranger("stranger");
  // Removing a control that is not a child fails, while removing null counts as success.
  EXPECT_FALSE(top.RemoveChild(&stranger));
  EXPECT_TRUE(top.RemoveChild(nullptr));
  EXPECT_TRUE(top.RemoveChild(a));
  EXPECT_EQ(a->GetParent(), nullptr);
  // The tree has given up its reference, and the creator's is the one that remains.
  EXPECT_EQ(a->RetainCount(), 1);
  a->Release();
  b->Release();
}

// The two children overlap at (20, 20): the first covers 10 to 30 and the second 15 to 35. The
// greater depth wins regardless of order, and at equal depth the later child does. A depth of 0
// takes a child out of hit testing altogether.
TEST(CtrlModelTest, ChildAtPicksTheGreatestDepthAmongVisibleHits) {
  struct Case {
    const char* name;
    std::int16_t firstDepth, secondDepth;
    bool secondEnabled;
    bool secondVisible;
    int expected;  // 0 none, 1 first, 2 second
  };
  const Case cases[] = {
      {"depth 2 over depth 1", 1, 2, true, true, 2},
      {"depth 2 under depth 1", 2, 1, true, true, 1},
      {"equal depths: the last child", 1, 1, true, true, 2},
      {"a disabled child does not hit", 1, 2, false, true, 1},
      {"an invisible child does not hit", 1, 2, true, false, 1},
      {"depth 0 is never returned", 0, 0, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Top top;
    top.SetFrame(0, 0, 100, 100);
    auto* first = new Probe("first");
    auto* second = new Probe("second");
    first->Create(1, {{10, 10}, {20, 20}}, &top, nullptr);
    second->Create(2, {{15, 15}, {20, 20}}, &top, nullptr);
    first->SetDepth(c.firstDepth);
    second->SetDepth(c.secondDepth);
    second->SetEnabled(c.secondEnabled);
    second->SetVisible(c.secondVisible);
    Ctrl* hit = top.ChildAt({20, 20});
    EXPECT_EQ(hit, c.expected == 0 ? nullptr : (c.expected == 1 ? first : static_cast<Ctrl*>(second)));
    first->Release();
    second->Release();
  }
}

// Looks at x alone. For a width of 10, x 2 gives 4 and fails, while x 50 gives 100 and passes
// although it lies far outside.
bool RightHalf(Ctrl* control, const SPoint& point) { return point.x * 2 >= control->GetSize().width; }

// Points are relative to the control, and the right and bottom edges count as inside, so a control
// of 10 by 5 is hit at (10, 5). A function in the style replaces the rectangle test entirely, but
// a disabled control is missed whatever the function says.
TEST(CtrlModelTest, HitTestIncludesTheEdgesOrAsksTheStyle) {
  Ctrl control;
  control.SetFrame(0, 0, 10, 5);
  struct Case {
    SPoint point;
    bool hit;
  };
  for (const Case c :
       {Case{{0, 0}, true}, Case{{10, 5}, true}, Case{{-1, 0}, false}, Case{{11, 0}, false}, Case{{0, 6}, false}}) {
    EXPECT_EQ(control.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
  }
  auto* style = new CtrlStyle();
  style->SetHitTestFunction(&RightHalf);
  control.SetStyle(style);
  EXPECT_FALSE(control.HitTest({2, 2}));
  EXPECT_TRUE(control.HitTest({50, 50}));
  control.SetEnabled(false);
  EXPECT_FALSE(control.HitTest({50, 50}));
  style->Release();
}

// The return value says whether the control took the mouse event, not whether anyone was told.
// With kStyleNoMouseOverEvent or without a listener the answer is still true and no event is sent;
// a disabled control answers false.
TEST(CtrlModelTest, EnterAndLeaveReportUnlessTheStyleSaysNoOrNoOneListens) {
  struct Case {
    const char* name;
    std::uint32_t styleFlags;
    bool listener;
    bool enabled;
    bool accepted;
    std::size_t events;
  };
  const Case cases[] = {
      {"reported", 0, true, true, true, 2},
      {"noMouseOverEvent", kStyleNoMouseOverEvent, true, true, true, 0},
      {"no listener", 0, false, true, true, 0},
      {"disabled", 0, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlStyle(nullptr, c.styleFlags);
    Listener listener;
    Probe control("c", style);
    if (c.listener) control.SetListener(&listener);
    control.SetEnabled(c.enabled);
    EXPECT_EQ(control.OnMouseEnter(), c.accepted);
    EXPECT_EQ(control.OnMouseLeave(), c.accepted);
    ASSERT_EQ(listener.events.size(), c.events);
    if (c.events) {
      EXPECT_EQ(listener.events[0].type, kEventMouseEntered);
      EXPECT_EQ(listener.events[1].type, kEventMouseLeft);
      EXPECT_EQ(listener.events[1].source, &control);
    }
    style->Release();
  }
}

TEST(CtrlModelTest, MouseMovesAreTakenByEnabledVisibleControlsAndReportedUpWithTheStateFlag) {
  // Notes the source of a report that comes up from the child; null means that none has arrived.
  class Reporter : public Probe {
   public:
    void ReportMouseOver(Ctrl* source) override { reportedBy = source; }
    Ctrl* reportedBy = nullptr;
  };
  Reporter top;
  auto* child = new Ctrl();
  child->Create(1, {{0, 0}, {5, 5}}, &top, nullptr);
  // The move is taken even though nothing is passed up: the state flag governs the report, not the
  // answer.
  EXPECT_TRUE(child->OnMouseMove({1, 1}, 0));
  EXPECT_EQ(top.reportedBy, nullptr);
  child->SetStateFlag(true);
  EXPECT_TRUE(child->OnMouseMove({1, 1}, 0));
  EXPECT_EQ(top.reportedBy, child);
  child->SetVisible(false);
  EXPECT_FALSE(child->OnMouseMove({1, 1}, 0));
  child->Release();
}

TEST(CtrlModelTest, TheFocusTellsOnlyANewFocusAndTheSharedEventKeepsWhatItIsNotGiven) {
  Listener listener;
  auto* first = new Probe("first");
  auto* second = new Probe("second");
  first->SetListener(&listener);
  second->SetListener(&listener);
  SetFocusCtrl(first);
  // Giving the focus to the control that already has it must stay silent.
  SetFocusCtrl(first);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].type, kEventFocusGained);
  EXPECT_EQ(listener.events[0].source, first);
  SetFocusCtrl(second);
  // Both controls share the listener, so a count of two shows that the control losing the focus
  // sends nothing.
  ASSERT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[1].source, second);
  EXPECT_EQ(GetFocusCtrl(), second);
  EXPECT_EQ(first->RetainCount(), 1) << "the old focus was released";
  SetFocusCtrl(nullptr);
  EXPECT_EQ(second->RetainCount(), 1);

  // There is one event object, reused by every call. A null source and a type of -1 leave the old
  // entries in place while the value is written, and the point survives as well. A sender who
  // needs a certain point therefore has to set it each time.
  CtrlEvent* shared = GetSharedEvent(first, 9, 3);
  shared->x = 4;
  EXPECT_EQ(GetSharedEvent(nullptr, -1, 5), shared);
  EXPECT_EQ(shared->source, first);
  EXPECT_EQ(shared->type, 9);
  EXPECT_EQ(shared->value, 5);
  EXPECT_EQ(shared->x, 4);
  shared->SetPoint(VFoundation::VPoint(SPoint{7, 8}));
  EXPECT_EQ(shared->y, 8);

  SetCaptureCtrl(first);
  EXPECT_TRUE(first->HasMouseCapture());
  // The capture holds a reference of its own besides the creator's, so it has to be cleared before
  // the control can go.
  EXPECT_EQ(first->RetainCount(), 2);
  SetCaptureCtrl(nullptr);
  first->Release();
  second->Release();
}

TEST(CtrlModelTest, RemovingAllChildrenClearsFocusAndCaptureWithoutEvents) {
  Listener listener;
  Top top;
  auto* a = new Probe("a");
  auto* b = new Probe("b");
  a->Create(1, {{0, 0}, {5, 5}}, &top, &listener);
  b->Create(2, {{0, 0}, {5, 5}}, &top, &listener);
  SetFocusCtrl(a);
  SetCaptureCtrl(b);
  // Forgets the event that taking the focus caused, so that the check below sees just what the
  // removal sends.
  listener.events.clear();
  EXPECT_TRUE(top.RemoveAllChildren());
  EXPECT_EQ(GetFocusCtrl(), nullptr);
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->RetainCount(), 1) << "only its creator's reference is left";
  // Once a control has had children, its list stays and is merely empty, unlike the null of a new
  // control.
  EXPECT_EQ(top.GetChildren()->Count(), 0);
  a->Release();
  b->Release();
}

// SetValue looks at the type held by the value and calls the matching setter. A double arrives as
// a float, so 0.5 is recorded as "float 0.500000", and a character has no setter and is dropped.
TEST(CtrlModelTest, ValuesReachTheSetterOfTheirType) {
  struct Case {
    const char* name;
    std::function<void(VValue&)> set;
    const char* seen;  // "" when ignored
  };
  const Case cases[] = {
      {"boolean", [](VValue& v) { v.SetBool(true); }, "bool 1"},
      {"integer", [](VValue& v) { v.SetInt(42); }, "int 42"},
      {"double as float", [](VValue& v) { v.SetDouble(0.5); }, "float 0.500000"},
      {"character ignored", [](VValue& v) { v.SetChar('x'); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe control;
    auto* value = new VValue();
    c.set(*value);
    control.SetValue(value);
    value->Release();
    EXPECT_EQ(control.values.empty() ? std::string() : control.values[0], c.seen);
  }
  Probe control;
  control.SetValue(nullptr);
  EXPECT_TRUE(control.values.empty());
  // The string value is separate from the text: it is null here, while SetText below stores a
  // caption that GetText returns.
  EXPECT_EQ(control.GetStringValue(), nullptr);
  EXPECT_TRUE(control.SetText("typed"));
  EXPECT_STREQ(control.GetText().CString(), "typed");
}

TEST(CtrlModelTest, StylesNameTheirFlagsFromOneAndOnlySetThem) {
  auto* style = new CtrlStyle(nullptr, 0);
  struct Case {
    std::int32_t index;
    const char* name;
  };
  // Flag indexes start at 1. Anything below counts as 1, so -3 and 0 both name "highlight", and an
  // index past the last flag gives an empty name.
  for (const Case c : {Case{-3, "highlight"}, Case{0, "highlight"}, Case{1, "highlight"}, Case{2, "noDefaultDrawing"},
                       Case{3, "noMouseOverEvent"}, Case{4, ""}}) {
    EXPECT_STREQ(style->GetFlagName(c.index), c.name) << c.index;
  }
  style->SetFlag(true, 3);
  // Index 3 is the third bit, with the value 4. Index 0 is taken as 1 further down and adds the
  // value 1, which makes 5.
  EXPECT_EQ(style->GetFlags(), 4u);
  EXPECT_TRUE(style->GetFlag(3));
  style->SetFlag(false, 3);
  EXPECT_TRUE(style->GetFlag(3)) << "SetFlag only sets";
  style->SetFlag(true, 0);
  EXPECT_EQ(style->GetFlags(), 5u);

  EXPECT_STREQ(style->GetName()->CString(), "");
  // Naming a style is what enters it in the registry; until then FindStyle cannot return it.
  style->SetName("panel");
  EXPECT_EQ(CtrlStyle::FindStyle("panel"), style);
  EXPECT_EQ(CtrlStyle::FindStyle(nullptr), nullptr);
  EXPECT_EQ(CtrlStyle::FindStyle("other"), nullptr);
  EXPECT_EQ(style->RetainCount(), 2) << "the registry holds one";
  CtrlStyle::ClearRegistry();
  EXPECT_EQ(CtrlStyle::FindStyle("panel"), nullptr);
  EXPECT_EQ(style->RetainCount(), 1);
  style->Release();
}

// Records which control drew, in order, through a context that draws nowhere.
class NullContext : public IGraphicsContext {
 public:
  SSize* GetSize() override { return &m_size; }
  void GetTextExtent(const char*, SSize& size) override { size = {}; }
};

TEST(CtrlModelTest, DrawingCullsByAreaAndDepthAndAFailingChildEndsThePass) {
  // The mark that a failure has already been shown outlives a test. It is cleared here so that the
  // first failure alerts even after other tests, and again at the end for those that follow.
  VFoundation::VException::SetRaised(false);
  win::prompts::Reset();
  std::vector<std::string> drawn;
  Top top;
  top.SetFrame(0, 0, 100, 100);
  const char* names[] = {"a", "b", "c", "d"};
  std::vector<Probe*> children;
  for (int i = 0; i < 4; ++i) {
    auto* child = new Probe(names[i]);
    child->Create(i, {{i * 25, 0}, {20, 20}}, &top, nullptr);
    child->drawLog = &drawn;
    children.push_back(child);
    // The parent's reference keeps each child alive, so the raw pointers collected above stay
    // valid as long as top does.
    child->Release();
  }
  children[3]->SetDepth(3);
  NullContext context;

  top.Draw(context, 0, kDepthHighest);
  EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "c", "d"}));
  drawn.clear();
  top.DrawChildren(context, 0, kDepthHighest);
  // DrawChildren goes through the list backwards, whereas Draw above went forwards.
  EXPECT_EQ(drawn, (std::vector<std::string>{"d", "c", "b", "a"}));
  drawn.clear();
  // The depth range filters the children and not the control that Draw is called on: top has depth
  // 1 itself, and d with depth 3 is still reached.
  top.Draw(context, 2, 3);
  EXPECT_EQ(drawn, (std::vector<std::string>{"d"}));
  drawn.clear();
  // The area runs from 20 to 25, and a shared edge counts as an overlap.
  context.SetUpdateArea(20, 0, 5, 5);  // touches a's right edge and b's left edge
  top.Draw(context, 0, kDepthHighest);
  EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b"}));
  // An empty area switches culling off. Otherwise b, which starts at x 25, would not be reached in
  // the passes below.
  context.SetUpdateArea(0, 0, 0, 0);

  children[1]->throwOnDraw = true;
  for (int pass = 0; pass < 2; ++pass) {
    drawn.clear();
    top.Draw(context, 0, kDepthHighest);
    // b records itself before it throws, so it is in the list; c and d come after it and are
    // skipped.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b"})) << "pass " << pass;
    EXPECT_EQ(context.GetOrigin().x, 0) << "the origin is back";
  }
  const auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u) << "the first failure alerts, later ones are only logged";
  EXPECT_NE(shown[0].text.find("Exception when drawing Ctrl"), std::string::npos) << shown[0].text;
  VFoundation::VException::SetRaised(false);
}

// Sorting puts smaller depths first and reaches into the children's own lists: deep keeps depth 1
// and moves ahead of shallow with 5, and inner2 moves ahead of inner1 with 9.
TEST(CtrlModelTest, ChildrenSortByDepthAllTheWayDown) {
  Top top;
  auto* shallow = new Probe("shallow");
  auto* deep = new Probe("deep");
  shallow->Create(1, {{0, 0}, {5, 5}}, &top, nullptr);
  deep->Create(2, {{0, 0}, {5, 5}}, &top, nullptr);
  shallow->SetDepth(5);
  auto* inner1 = new Probe("inner1");
  auto* inner2 = new Probe("inner2");
  inner1->Create(3, {{0, 0}, {1, 1}}, deep, nullptr);
  inner2->Create(4, {{0, 0}, {1, 1}}, deep, nullptr);
  inner1->SetDepth(9);
  top.SortChildrenByDepth();
  EXPECT_EQ(top.GetChildren()->ObjectAtIndex(0), deep);
  EXPECT_EQ(deep->GetChildren()->ObjectAtIndex(0), inner2);
  // Unlike the sort, this stops at the direct children, so inner1 stays enabled under a disabled
  // parent.
  top.SetChildrenEnabled(false);
  EXPECT_FALSE(shallow->IsEnabled());
  EXPECT_FALSE(deep->IsEnabled());
  EXPECT_TRUE(inner1->IsEnabled());
  for (Probe* p : {shallow, deep, inner1, inner2}) p->Release();
}

// Identity, style, depth, frame and enabled state are copied, while parent, listener and text
// start out empty. The caller owns the copy and has to place it in a tree itself.
TEST(CtrlModelTest, ACopyTakesTheOwnStateButNotTheTreeOrText) {
  auto* style = new CtrlStyle();
  Top top;
  Listener listener;
  auto* original = new Ctrl(nullptr, style);
  original->Create(4, {{1, 2}, {3, 4}}, &top, &listener);
  original->SetName("name");
  original->SetTagString("tag");
  original->SetDepth(7);
  original->SetText("text");
  original->SetEnabled(false);
  auto* copy = static_cast<Ctrl*>(original->Copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetClass(), original->GetClass());
  EXPECT_EQ(copy->GetId(), 4);
  EXPECT_STREQ(copy->GetName()->CString(), "name");
  EXPECT_STREQ(copy->GetTagString()->CString(), "tag");
  // The serial is copied too, so it cannot be used to tell a copy from its original.
  EXPECT_EQ(copy->GetSerial(), original->GetSerial());
  EXPECT_EQ(copy->GetDepth(), 7);
  EXPECT_EQ(copy->GetStyle(), style);
  EXPECT_FALSE(copy->IsEnabled());
  EXPECT_EQ(copy->GetFrame().size.height, 4);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_EQ(copy->GetListener(), nullptr);
  EXPECT_STREQ(copy->GetText().CString(), "");
  copy->Release();
  original->Release();
  style->Release();
}

// The box runs from 10 to 15 each way, so 15 is inside and 16 is not, and a rectangle starting at
// 15 already overlaps. The last one encloses the box without having a corner in it, which a test
// of corners alone would miss.
TEST(CtrlModelTest, GeometryTestsIncludeTheEdges) {
  const SRect box{{10, 10}, {5, 5}};
  EXPECT_TRUE(PointInRect({15, 15}, box));
  EXPECT_FALSE(PointInRect({16, 15}, box));
  EXPECT_TRUE(RectsOverlap(box, {{15, 15}, {3, 3}}));
  EXPECT_FALSE(RectsOverlap(box, {{16, 10}, {3, 3}}));
  EXPECT_TRUE(RectsOverlap(box, {{0, 0}, {30, 30}}));
}

}  // namespace
