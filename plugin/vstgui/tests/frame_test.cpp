// CFrame on the headless window model: its window and class, painting and idle, clicks,
// the wheel, focus, modal views, sizes, cursors, the image library and drag registration.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit_test_support.h"
#include "vstgui/ImageLibrary.h"
#include "win/clock.h"
#include "win/cursor.h"
#include "win/system_library.h"
#include "win/testing/headless.h"

using namespace toolkit_tests;

namespace {

// The frame is made without an editor and owns `view` through addView, so `view` is gone once the
// frame is. A test that lets the frame go itself must set `frame` to null, or TearDown would drop
// the reference a second time.
class FrameTest : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, nullptr);
    frame->setBackgroundColor(kPaper);
    view = new ColourView(CRect(10, 10, 40, 40), kRedish);
    frame->addView(view);
  }
  void TearDown() override {
    if (frame) frame->forget();
    HostWindowTest::TearDown();
  }
  win::COLORREF pixel(int x, int y) const { return win::headless::PixelAt(frame->getSystemWindow(), x, y); }

  CFrame* frame = nullptr;
  ColourView* view = nullptr;
};

}  // namespace

TEST_F(FrameTest, IsAChildWindowOfTheHostWithThePluginClass) {
  win::HWND w = frame->getSystemWindow();
  ASSERT_TRUE(win::IsWindow(w));
  EXPECT_EQ(win::GetParent(w), host);
  char name[64] = "";
  win::GetClassName(w, name, sizeof name);
  EXPECT_STREQ(name, CFrame::getClassName());
  EXPECT_EQ(std::strncmp(name, "Plugin", 6), 0);
  char title[32] = "";
  win::GetWindowText(w, title, sizeof title);
  EXPECT_STREQ(title, "Window");
  win::RECT r{};
  win::GetClientRect(w, &r);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 120);
  EXPECT_TRUE(win::GetWindowLong(w, win::GWL_STYLE) & static_cast<win::LONG>(win::WS_CHILD));
  EXPECT_TRUE(frame->isOpen());
  EXPECT_TRUE(frame->isTypeOf("CFrame"));
  EXPECT_TRUE(frame->isTypeOf("CViewContainer"));
}

TEST_F(FrameTest, TwoFramesShareOneClassUntilTheLastGoes) {
  auto* second = new CFrame(CRect(0, 0, 50, 50), host, nullptr);
  // Copied into a string so that the lookups after the frames are gone do not lean on the
  // toolkit's own buffer. The class stays registered while one frame is left and goes with the
  // last, which GetClassInfo shows.
  std::string name = CFrame::getClassName();
  win::WNDCLASS wc{};
  frame->forget();
  frame = nullptr;
  EXPECT_TRUE(win::GetClassInfo(nullptr, name.c_str(), &wc)) << "the second frame still uses it";
  second->forget();
  EXPECT_FALSE(win::GetClassInfo(nullptr, name.c_str(), &wc));
  EXPECT_EQ(win::headless::BadWindowHandles(), 0);
}

TEST_F(FrameTest, FirstPaintDrawsAllAndIdleRedrawsOnlyAfterIt) {
  frame->idle();
  EXPECT_EQ(view->draws, 0) << "idle waits for the first paint";
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_EQ(view->draws, 1);
  EXPECT_EQ(pixel(20, 20), MakeColorRef(kRedish));
  EXPECT_EQ(pixel(100, 100), MakeColorRef(kPaper));

  view->colour = kBluish;
  view->setDirty(true);
  frame->idle();
  EXPECT_EQ(view->draws, 2);
  EXPECT_EQ(pixel(20, 20), MakeColorRef(kBluish));
  frame->idle();
  EXPECT_EQ(view->draws, 2) << "nothing dirty";

  // A paint message without an update region draws nothing.
  win::SendMessage(frame->getSystemWindow(), win::WM_PAINT, 0, 0);
  EXPECT_EQ(view->draws, 2);
}

TEST_F(FrameTest, ClickReachesTheViewInFrameCoordinates) {
  win::POINT p = screenOf(frame, 15, 25);
  win::headless::Click(p.x, p.y);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  ASSERT_EQ(view->clicks.size(), 1u);
  // The view starts at (10, 10), yet it receives (15, 25) and not (5, 15): positions are passed on
  // relative to the frame.
  EXPECT_EQ(view->clicks[0], CPoint(15, 25));
  EXPECT_EQ(view->lastButtons, kLeftButton);
}

TEST_F(FrameTest, EditorClosedInsideAClickTakesEffectWhenTheClickUnwinds) {
  // Drops the fixture's only reference while the frame is still handing out the click. The
  // dispatch has to keep the frame alive until it returns, because the callback goes on to write
  // to `view`, which dies with the frame.
  view->onMouse = [this] {
    frame->forget();  // the host closes the editor from inside the click
    frame = nullptr;
    view->colour = kBluish;  // the view is still alive here
  };
  win::POINT p = screenOf(frame, 15, 25);
  win::headless::Click(p.x, p.y);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(win::headless::RegisteredDropTargets(), 0);
  EXPECT_EQ(win::headless::BadWindowHandles(), 0);
}

TEST_F(FrameTest, WheelUsesClientCoordinatesAndNotches) {
  win::POINT p = screenOf(frame, 30, 12);
  struct Case {
    int delta;
    float distance;
  } cases[] = {{120, 1.f}, {-120, -1.f}, {240, 2.f}};
  win::headless::MoveTo(p.x, p.y);
  for (const Case& c : cases) {
    // A notch is 120, so 240 arrives as a distance of 2. Windows sends the wheel position in
    // screen coordinates, unlike that of a click, so the frame has to convert it to arrive at (30,
    // 12).
    win::headless::Wheel(c.delta);
    ASSERT_TRUE(win::headless::RunUntilIdle());
    EXPECT_FLOAT_EQ(view->wheelDistance, c.distance);
    EXPECT_EQ(view->wheelAt, CPoint(30, 12)) << "screen position turned into the frame's";
  }
  EXPECT_EQ(view->wheels, 3);
}

TEST_F(FrameTest, TabWalksTheViewsThatWantFocus) {
  auto* second = new ColourView(CRect(50, 10, 60, 20), kBluish);
  auto* third = new ColourView(CRect(70, 10, 80, 20), kGreenish);
  frame->addView(second);
  frame->addView(third);
  // `second` does not ask for focus, so the walk goes from `view` straight to `third`. One more
  // Tab answers -1 and leaves no focus, and Shift+Tab then starts from the far end. `third` has
  // lost the focus once by then, on that last Tab.
  view->setWantsFocus(true);
  third->setWantsFocus(true);

  VstKeyCode tab{0, static_cast<unsigned char>(VKEY_TAB), 0};
  EXPECT_EQ(frame->onKeyDown(tab), 1);
  EXPECT_EQ(frame->getFocusView(), view);
  EXPECT_EQ(frame->onKeyDown(tab), 1);
  EXPECT_EQ(frame->getFocusView(), third);
  EXPECT_EQ(frame->onKeyDown(tab), -1) << "past the last one";
  EXPECT_EQ(frame->getFocusView(), nullptr);

  VstKeyCode shiftTab{0, static_cast<unsigned char>(VKEY_TAB), static_cast<unsigned char>(MODIFIER_SHIFT)};
  EXPECT_EQ(frame->onKeyDown(shiftTab), 1);
  EXPECT_EQ(frame->getFocusView(), third);
  EXPECT_EQ(third->focusLosses, 1);

  // Removing the focus view clears the focus first.
  frame->removeView(third, true);
  EXPECT_EQ(frame->getFocusView(), nullptr);
}

TEST_F(FrameTest, RemovingAViewThatHoldsTheFocusClearsIt) {
  // frame > outer > inner > {focused, neighbour}; `view` stands beside outer.
  enum class Removal { OuterFromFrame, InnerFromOuter, AllOfInner, AllOfOuter, NeighbourFromInner, ViewFromFrame };
  struct Case {
    const char* name;
    Removal removal;
    bool clears;
  };
  const Case cases[] = {
      {"outer from the frame", Removal::OuterFromFrame, true},
      {"inner from outer", Removal::InnerFromOuter, true},
      {"all of inner", Removal::AllOfInner, true},
      {"all of outer", Removal::AllOfOuter, true},
      {"the focus's neighbour", Removal::NeighbourFromInner, false},
      {"a view beside outer", Removal::ViewFromFrame, false},
  };
  for (const Case& c : cases) {
    // Each case builds a new tree, so focusLosses starts at 0. The focus sits two containers below
    // the frame: removing a container above it has to find it there, while removing the neighbour
    // or `view` must leave it alone.
    auto* outer = new CViewContainer(CRect(50, 50, 150, 110), frame, nullptr);
    auto* inner = new CViewContainer(CRect(0, 0, 80, 50), frame, nullptr);
    auto* focused = new ColourView(CRect(0, 0, 10, 10), kBluish);
    auto* neighbour = new ColourView(CRect(20, 0, 30, 10), kGreenish);
    frame->addView(outer);
    outer->addView(inner);
    inner->addView(focused);
    inner->addView(neighbour);
    focused->remember();  // kept alive past its removal, to be asked afterwards
    frame->setFocusView(focused);

    switch (c.removal) {
      case Removal::OuterFromFrame:
        frame->removeView(outer, true);
        break;
      case Removal::InnerFromOuter:
        outer->removeView(inner, true);
        break;
      case Removal::AllOfInner:
        inner->removeAll(true);
        break;
      case Removal::AllOfOuter:
        outer->removeAll(true);
        break;
      case Removal::NeighbourFromInner:
        inner->removeView(neighbour, true);
        break;
      case Removal::ViewFromFrame:
        // Passing false keeps the view's reference, so `view` is still valid when the clean-up
        // adds it to the frame again.
        frame->removeView(view, false);
        break;
    }
    EXPECT_EQ(frame->getFocusView(), c.clears ? nullptr : focused) << c.name;
    EXPECT_EQ(focused->focusLosses, c.clears ? 1 : 0) << c.name;

    // Brings the frame back to `view` alone for the next case, whichever part of the tree was
    // removed. The last forget matches the remember above.
    frame->setFocusView(nullptr);
    if (frame->isChild(outer)) frame->removeView(outer, true);
    if (!frame->isChild(view)) frame->addView(view);
    focused->forget();
  }
}

TEST_F(FrameTest, ModalViewTakesInputAndRefusesASecond) {
  auto* a = new ColourView(CRect(100, 50, 150, 100), kBluish);
  auto* b = new ColourView(CRect(100, 50, 150, 100), kGreenish);
  EXPECT_TRUE(frame->setModalView(a));
  // A second modal view is refused until the first is taken down with setModalView(nullptr); `b`
  // is accepted after that.
  EXPECT_FALSE(frame->setModalView(b));
  EXPECT_EQ(frame->getModalView(), a);

  CPoint where(20, 20);  // on `view`, but the modal view does not hit there
  frame->mouse(nullptr, where, kLeftButton);
  EXPECT_TRUE(view->clicks.empty());
  CPoint inside(120, 60);
  frame->mouse(nullptr, inside, kLeftButton);
  EXPECT_EQ(a->clicks.size(), 1u);
  EXPECT_TRUE(frame->onWheel(nullptr, CPoint(20, 20), 1.f));
  EXPECT_EQ(a->wheels, 1) << "the wheel goes to the modal view wherever the pointer is";
  VstKeyCode tab{0, static_cast<unsigned char>(VKEY_TAB), 0};
  EXPECT_EQ(frame->onKeyDown(tab), -1);

  EXPECT_TRUE(frame->setModalView(nullptr));
  // Ending the modal state takes `a` out of the frame but leaves the creator's reference, so the
  // test has to forget it.
  EXPECT_FALSE(frame->isChild(a));
  EXPECT_TRUE(frame->setModalView(b));
  a->forget();
  // b stays modal: the frame's destruction removes it without forgetting the creator's reference.
  b->remember();
  // With the extra reference the count can still be read after the frame is gone: 2 means that the
  // frame dropped neither. The two forgets then free `b`.
  frame->forget();
  frame = nullptr;
  EXPECT_EQ(b->getNbReference(), 2);
  b->forget();
  b->forget();
}

TEST_F(FrameTest, SetSizeResizesTheWindowChain) {
  EXPECT_FALSE(frame->setSize(200, 120)) << "unchanged";
  // The host's borders and caption take 6 pixels across and 23 down, so a 300 x 150 frame makes
  // the host 306 x 173. The host stands at (100, 60), which puts its right and bottom sides at 406
  // and 233.
  ASSERT_TRUE(frame->setSize(300, 150));
  win::RECT r{};
  win::GetClientRect(frame->getSystemWindow(), &r);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 150);
  win::GetWindowRect(host, &r);
  EXPECT_EQ(r.right - r.left, 306) << "the host keeps its frame allowance";
  EXPECT_EQ(r.bottom - r.top, 173);
  EXPECT_EQ(frame->size, CRect(0, 0, 300, 150));

  EXPECT_EQ(frame->getOuterWindow(), host) << "the captioned window";
  CRect outer;
  ASSERT_TRUE(frame->getSize(outer));
  EXPECT_EQ(outer, CRect(100, 60, 406, 233));
  std::int32_t x = 0, y = 0;
  ASSERT_TRUE(frame->getPosition(x, y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 60);
  EXPECT_FALSE(frame->setPosition(5, 5));
}

TEST_F(FrameTest, CursorTypesAndTheSavedDefault) {
  // Sets the arrow before the frame first changes the cursor, as this is the cursor that
  // kCursorDefault and the frame's destruction bring back.
  win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
  // The copy cursor shows the same 32512 as the default, so the second wait row stands between
  // them: without it the last row would pass even if setting the default did nothing.
  struct Case {
    CCursorType type;
    unsigned id;
  } cases[] = {{kCursorWait, 32514},     {kCursorHSize, 32644},    {kCursorVSize, 32645},      {kCursorSizeAll, 32646},
               {kCursorNESWSize, 32643}, {kCursorNWSESize, 32642}, {kCursorNotAllowed, 32648}, {kCursorHand, 32649},
               {kCursorCopy, 32512},     {kCursorWait, 32514},     {kCursorDefault, 32512}};
  for (const Case& c : cases) {
    frame->setCursor(c.type);
    EXPECT_EQ(win::headless::CurrentCursorId(), c.id) << c.type;
  }
  frame->setCursor(kCursorHand);
  frame->forget();
  frame = nullptr;
  EXPECT_EQ(win::headless::CurrentCursorId(), 32512u) << "the frame puts the default back";
}

TEST_F(FrameTest, DropTargetRegistrationStaysBalanced) {
  EXPECT_TRUE(frame->isDropActive());
  EXPECT_EQ(win::headless::RegisteredDropTargets(), 1);
  EXPECT_TRUE(frame->setDropActive(false));
  EXPECT_EQ(win::headless::RegisteredDropTargets(), 0);
  // Switching off a second time answers true and leaves the count at 0, so a repeated call does
  // not upset the balance.
  EXPECT_TRUE(frame->setDropActive(false));
  EXPECT_TRUE(frame->setDropActive(true));
  EXPECT_EQ(win::headless::RegisteredDropTargets(), 1);
  frame->forget();  // revokes and frees the target once (ASan would see a second free)
  frame = nullptr;
  EXPECT_EQ(win::headless::RegisteredDropTargets(), 0);
}

TEST_F(FrameTest, HostDestroyingItsWindowFirstClosesTheFrame) {
  // Destroying the host takes its child window along, so the frame finds its own window gone. Idle
  // and the final forget must then leave the old handles alone, which the count of bad handles
  // checks.
  win::DestroyWindow(host);
  EXPECT_FALSE(frame->isOpen());
  EXPECT_EQ(frame->getParentSystemWindow(), nullptr);
  view->setDirty(true);
  frame->idle();
  frame->forget();
  frame = nullptr;
  EXPECT_EQ(win::headless::BadWindowHandles(), 0);
  EXPECT_EQ(win::headless::RegisteredDropTargets(), 0);
}

TEST_F(FrameTest, ImageLibraryEntriesFollowTheSystemVersion) {
  ImageLibrary& entries = imageLibrary();
  EXPECT_NE(entries.alphaBlend, nullptr);
  EXPECT_NE(entries.transparentBlt, nullptr);
  EXPECT_FALSE(entries.isWindows98());
  // `entries` refers to the shared library, and creating a frame fills it again from the version
  // reported at that time. That is why a second frame is needed before the change to platform 1,
  // version 4.10 shows.
  win::headless::SetReportedVersion(1, 4, 10);
  auto* old = new CFrame(CRect(0, 0, 10, 10), host, nullptr);
  EXPECT_NE(entries.alphaBlend, nullptr);
  EXPECT_EQ(entries.transparentBlt, nullptr) << "looked up only on the NT family";
  EXPECT_TRUE(entries.isWindows98());
  old->forget();
}

TEST_F(FrameTest, MouseButtonsFollowTheSwapSetting) {
  // Open frames share one window class, so the fixture's frame has to go first; only then does the
  // new frame register the class again. `view` goes with the old frame and must not be used in
  // this test.
  frame->forget();
  win::headless::SetSwapButtons(true);
  frame = new CFrame(CRect(0, 0, 10, 10), host, nullptr);  // registering the class reads the setting
  CDrawContext* context = frame->createDrawContext();
  win::headless::Press(win::headless::Button::Left);
  EXPECT_EQ(context->getMouseButtons(), kRightButton);
  win::headless::Release(win::headless::Button::Left);
  win::headless::Press(win::headless::Button::Right);
  EXPECT_EQ(context->getMouseButtons(), kLeftButton);
  win::headless::Release(win::headless::Button::Right);
  EXPECT_EQ(context->getMouseButtons(), 0);
  context->forget();
}

TEST_F(FrameTest, WaitDragTellsADragFromAClick) {
  CDrawContext* context = frame->createDrawContext();
  win::POINT p = screenOf(frame, 50, 50);
  EXPECT_FALSE(context->waitDrag()) << "no button down";

  win::headless::MoveTo(p.x, p.y);
  win::headless::Press(win::headless::Button::Left);
  // One pixel each way is not yet a drag; three pixels from the press is.
  win::headless::MoveTo(p.x + 1, p.y + 1, 20);
  win::headless::MoveTo(p.x + 3, p.y, 20);
  EXPECT_TRUE(context->waitDrag());
  win::headless::Release(win::headless::Button::Left);
  win::headless::RunUntilIdle();

  // This press starts where the first gesture ended, at p.x + 3, so the move to p.x + 4, p.y + 1
  // is only one pixel away each way and the release makes it a click.
  win::headless::Press(win::headless::Button::Left);
  win::headless::MoveTo(p.x + 4, p.y + 1, 20);
  win::headless::Release(win::headless::Button::Left, 20);
  EXPECT_FALSE(context->waitDrag()) << "released within 2 pixels";
  win::headless::RunUntilIdle();
  context->forget();
}

TEST_F(FrameTest, WaitDoubleClickWantsASecondPressInTime) {
  CDrawContext* context = frame->createDrawContext();
  // (150, 100) is bare frame, so no view handles the clicks.
  win::POINT p = screenOf(frame, 150, 100);
  win::headless::Click(p.x, p.y, win::headless::Button::Left, 20);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  // This click stays queued until waitDoubleClick looks for it; running the queue first would use
  // it up.
  win::headless::Click(p.x, p.y, win::headless::Button::Left, 20);
  EXPECT_TRUE(context->waitDoubleClick());
  ASSERT_TRUE(win::headless::RunUntilIdle());
  win::headless::Click(p.x, p.y, win::headless::Button::Left, 20);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  win::headless::Click(p.x, p.y, win::headless::Button::Left, 20);
  win::headless::AdvanceClock(600);  // past the double-click time of 500 ms
  EXPECT_FALSE(context->waitDoubleClick());
  win::headless::RunUntilIdle();
  context->forget();
}
