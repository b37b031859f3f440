/*
 * Follows window messages through a root control to the controls inside it. They arrive as
 * simulated input that has to be pumped, or are sent straight to the window procedure. The root
 * passes them to the capture control or to the control under the pointer, and mouse events that no
 * control takes go to the root's listener. Probes log the calls they get, and the main window logs
 * the keys handed on to it. The capture and focus controls are program-wide, so teardown clears
 * them before the probes go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlRoot.h"
#include "VException.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "test_support.h"
#include "win/clock.h"
#include "win/dragdrop.h"
#include "win/input.h"
#include "win/message.h"
#include "win/show_command.h"
#include "win/testing/clock.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/window.h"

using namespace VCtrl;
using ctrltest::kRed;
using ctrltest::Listener;
using ctrltest::Probe;

namespace {

// Messages posted to the window that had the keyboard focus before the root took it.
std::vector<std::string> g_forwarded;

// A window procedure is a plain function with no object behind it, so it records into a global. An
// entry is the message number and wParam, for example "256 65" for WM_KEYDOWN of key 0x41.
win::LRESULT MainProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_KEYDOWN || message == win::WM_KEYUP || message == win::WM_CHAR)
    g_forwarded.push_back(std::to_string(message) + " " + std::to_string(wParam));
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A main window with a root window filling its client area, a root on it and its tick
// running; two probes: `a` (takes what it gets) at (10, 10) and `b` (takes nothing) at
// (60, 10), both 40 x 30.
class RootFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();  // the virtual clock: timer checks never depend on the machine's load
    g_forwarded.clear();
    win::WNDCLASS mainClass{};
    mainClass.lpfnWndProc = &MainProcedure;
    mainClass.lpszClassName = "RootTestMain";
    win::RegisterClass(&mainClass);
    win::WNDCLASS rootClass{};
    // Windows sends double-click messages only to classes with this style.
    rootClass.style = win::CS_DBLCLKS;
    rootClass.lpfnWndProc = &CtrlRoot::WindowProcedure;
    rootClass.lpszClassName = "RootTestRoot";
    win::RegisterClass(&rootClass);
    main = win::CreateWindowEx(0, "RootTestMain", "main", win::WS_OVERLAPPED, 100, 100, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
    // WS_EX_ACCEPTFILES is what lets the window receive files dropped from the shell.
    window = win::CreateWindowEx(win::WS_EX_ACCEPTFILES, "RootTestRoot", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 200,
                                 150, main, nullptr, nullptr, nullptr);
    root = new CtrlRoot(nullptr, main);
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(root));
    root->AttachWindow(window);
    root->SetListener(&rootListener);
    root->StartTick();
    a = new Probe("a");
    b = new Probe("b");
    a->Create(1, {{10, 10}, {40, 30}}, root, &listener);
    b->Create(2, {{60, 10}, {40, 30}}, root, &listener);
    b->takes = false;
    win::ShowWindow(main, win::SW_SHOW);
    // The focus starts in the main window, so that the root has a previous focus window to
    // remember and to pass keys on to.
    win::SetFocus(main);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }
  void TearDown() override {
    // Both are program-wide pointers to controls, so they are cleared while the probes still
    // exist.
    SetCaptureCtrl(nullptr);
    SetFocusCtrl(nullptr);
    a->Release();
    b->Release();
    // Destroying the main window still sends messages to the root window, so the link to the root
    // has to be cut before the root is released.
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
    root->Release();
    win::DestroyWindow(main);
    EXPECT_EQ(win::headless::BadWindowHandles(), 0);
  }
  // A point of the root window on the screen.
  win::POINT Screen(int x, int y) const {
    // Simulated input takes screen positions, while the tests give theirs relative to the root
    // window.
    win::POINT p{x, y};
    win::ClientToScreen(window, &p);
    return p;
  }
  void Click(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::headless::Click(p.x, p.y);
    // The input is only queued at first; the controls see nothing until the queue is drained.
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }
  void MoveTo(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::headless::MoveTo(p.x, p.y);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }
  // Packs a client position the way mouse messages carry it, with x in the low word and y in the
  // high word.
  static win::LPARAM At(int x, int y) { return win::MAKELPARAM(static_cast<win::WORD>(x), static_cast<win::WORD>(y)); }

  win::HWND main = nullptr;
  win::HWND window = nullptr;
  CtrlRoot* root = nullptr;
  Probe* a = nullptr;
  Probe* b = nullptr;
  Listener listener;
  Listener rootListener;
};

TEST_F(RootFixture, ClicksBubbleToATakerThatGetsTheFocusOtherwiseTheRootListenerHearsThem) {
  struct Case {
    const char* name;
    int x, y;
    std::vector<std::string> aCalls;
    std::vector<std::int32_t> rootTypes;
    Ctrl* focus;
  };
  // A probe gets its own coordinates: (15, 12) less a's origin (10, 10) is (5, 2). The root's
  // listener gets one event for the press and one for the release, with x in root coordinates. The
  // click on b ends there too, because b is hit but takes nothing.
  const std::vector<Case> cases = {
      {"empty area", 150, 100, {}, {1, 2}, nullptr},
      {"a taker", 15, 12, {"down 5,2", "up 5,2"}, {}, a},
      {"a control that takes nothing", 70, 20, {}, {1, 2}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->calls.clear();
    rootListener.events.clear();
    // Cleared in every round, so the check below sees only the focus that this click gave.
    SetFocusCtrl(nullptr);
    Click(c.x, c.y);
    EXPECT_EQ(a->calls, c.aCalls);
    ASSERT_EQ(rootListener.events.size(), c.rootTypes.size());
    for (std::size_t i = 0; i < c.rootTypes.size(); ++i) {
      EXPECT_EQ(rootListener.events[i].type, c.rootTypes[i]);
      EXPECT_EQ(rootListener.events[i].source, root);
      EXPECT_EQ(rootListener.events[i].x, c.x);
    }
    EXPECT_EQ(GetFocusCtrl(), c.focus);
  }
  EXPECT_EQ(win::GetFocus(), window) << "a press takes the keyboard focus";
  EXPECT_EQ(root->GetPreviousFocusWindow(), main);
  EXPECT_EQ(win::GetCapture(), nullptr) << "released with the last button";
}

TEST_F(RootFixture, TheCaptureControlGetsPressesAnywhereButNeverDoubleClicks) {
  SetCaptureCtrl(a);
  // SendMessage runs the procedure at once, so nothing has to be pumped. The point is far outside
  // a. As the capture, a gets left buttons in its own coordinates, (150 - 10, 100 - 10), but right
  // buttons in root coordinates.
  win::SendMessage(window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(150, 100));
  win::SendMessage(window, win::WM_LBUTTONUP, 0, At(150, 100));
  win::SendMessage(window, win::WM_RBUTTONDOWN, win::MK_RBUTTON, At(150, 100));
  win::SendMessage(window, win::WM_RBUTTONUP, 0, At(150, 100));
  win::SendMessage(window, win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, At(20, 20));
  EXPECT_EQ(a->calls,
            (std::vector<std::string>{"down 140,90", "up 140,90", "rdown 150,100", "rup 150,100", "dbl 10,10"}))
      << "the double click reached a through the hit walk, not as the capture";
  a->calls.clear();
  // Here no control lies under the pointer. Although a still has the capture, it hears nothing and
  // the root's listener gets the double click.
  win::SendMessage(window, win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, At(150, 100));
  EXPECT_TRUE(a->calls.empty());
  EXPECT_EQ(rootListener.events.back().type, kEventDoubleClick);
}

TEST_F(RootFixture, HoverEntersLeavesAndHighlightsByStyle) {
  auto* style = new CtrlStyle(nullptr, kStyleHighlight);
  a->SetStyle(style);
  style->Release();
  MoveTo(20, 20);
  EXPECT_EQ(root->GetHoveredCtrl(), a);
  EXPECT_EQ(root->GetHighlightedCtrl(), a);
  EXPECT_TRUE(a->IsHighlighted());
  MoveTo(70, 20);  // b does not highlight but accepts the enter
  EXPECT_EQ(root->GetHoveredCtrl(), b);
  EXPECT_FALSE(a->IsHighlighted());
  MoveTo(150, 100);  // nothing there takes the move
  EXPECT_EQ(root->GetHoveredCtrl(), nullptr);
  std::vector<std::pair<std::int32_t, Ctrl*>> seen;
  for (const auto& e : listener.events)
    if (e.type == kEventMouseEntered || e.type == kEventMouseLeft) seen.emplace_back(e.type, e.source);
  // The order matters: b is told of the enter before a is told of the leave.
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, Ctrl*>>{{7, a}, {7, b}, {8, a}, {8, b}}));
}

TEST_F(RootFixture, ARemovedHoveredControlIsForgotten) {
  auto* panel = new Probe("panel");
  panel->Create(3, {{0, 50}, {200, 100}}, root, nullptr);
  auto* inner = new Probe("inner");
  // In root coordinates this covers x 10 to 30 and y 60 to 80, its own origin plus the panel's (0,
  // 50), so the move below hits it.
  inner->Create(4, {{10, 10}, {20, 20}}, panel, &listener);
  inner->Release();
  MoveTo(15, 65);
  ASSERT_EQ(root->GetHoveredCtrl(), inner);
  panel->RemoveAllChildren();  // the last reference of inner goes
  EXPECT_EQ(root->GetHoveredCtrl(), nullptr);
  // Another move makes the root update its hovered control once more, which would reach the
  // destroyed one if the root had kept its pointer.
  MoveTo(150, 140);
  panel->Release();
}

TEST_F(RootFixture, OneWheelNotchTowardsTheUserIsMinusOne) {
  // Wheel messages go to the window with the keyboard focus, so the root window needs it first.
  win::SetFocus(window);
  MoveTo(20, 20);
  win::headless::Wheel(-120);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  ASSERT_FALSE(a->calls.empty());
  EXPECT_EQ(a->calls.back(), "wheel 10,10");
  // One notch is 120 units, so -120 / 120 = -1.
  EXPECT_FLOAT_EQ(a->lastDelta, -1.0f);
}

TEST_F(RootFixture, AShellDropDeliversTheFirstPathWhole) {
  // The path has 311 characters, more than MAX_PATH (260), so it would not fit a buffer of that
  // size. Only the first of the three paths is delivered.
  const std::string longPath = "/" + std::string(300, 'x') + "/first.wav";
  ASSERT_TRUE(win::headless::DropFiles({longPath, "/b/two", "/c/three"}, Screen(15, 15)));
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_EQ(a->dropped, (std::vector<std::string>{longPath}));
  EXPECT_EQ(a->calls.back(), "drop 5,5");
}

TEST_F(RootFixture, AnInternalDragEndsAtTheReleaseDroppedOnATargetThatAcceptsIt) {
  struct Case {
    const char* name;
    bool accepts;
    std::vector<std::string> bCalls;
    std::size_t rootEvents;  // the release, when no one took it
  };
  // When b refuses the drop, the same release goes on as an ordinary button up. b does not take
  // that either, so the root's listener hears it. The point (65, 15) less b's origin (60, 10) is
  // (5, 5).
  const Case cases[] = {
      {"accepted", true, {"drop 5,5"}, 0},
      {"refused: a plain release", false, {"up 5,5"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->calls.clear();
    rootListener.events.clear();
    b->acceptsDrop = c.accepts;
    // One reference belongs to the test; the drag holds a second one until the release, accepted
    // or not.
    auto* data = new VString("payload");
    SetCaptureCtrl(a);
    ASSERT_TRUE(a->StartDrag(a, data));
    EXPECT_EQ(GetCaptureCtrl(), nullptr) << "the drop target must be hit";
    EXPECT_EQ(data->RetainCount(), 2);
    win::SendMessage(window, win::WM_MOUSEMOVE, win::MK_LBUTTON, At(65, 15));
    EXPECT_EQ(root->GetHoveredCtrl(), nullptr) << "no control sees moves during a drag";
    win::SendMessage(window, win::WM_LBUTTONUP, 0, At(65, 15));
    EXPECT_EQ(b->calls, c.bCalls);
    EXPECT_EQ(rootListener.events.size(), c.rootEvents);
    EXPECT_EQ(data->RetainCount(), 1) << "the drag is over";
    data->Release();
  }
  EXPECT_FALSE(a->StartDrag(nullptr, a));

  // The press point, seen from a control.
  win::SendMessage(window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(30, 25));
  win::SendMessage(window, win::WM_LBUTTONUP, 0, At(30, 25));
  SPoint where;
  // Still answers the press point after the button is up: (30, 25) less a's origin (10, 10) is
  // (20, 15).
  a->GetMousePosition(where, nullptr);
  EXPECT_EQ(where.x, 20);
  EXPECT_EQ(where.y, 15);
}

TEST_F(RootFixture, KeysGoToTheFocusControlAndWhatIsLeftToThePreviousFocusWindow) {
  Click(20, 20);  // a takes the focus, the root window the keyboard
  ASSERT_EQ(GetFocusCtrl(), a);
  struct Case {
    const char* name;
    bool aTakes;
    int vk;
    const char* text;
    std::vector<std::string> forwarded;
  };
  const std::string down = std::to_string(win::WM_KEYDOWN) + " ";
  const std::string up = std::to_string(win::WM_KEYUP) + " ";
  const std::string ch = std::to_string(win::WM_CHAR) + " ";
  // WM_CHAR is passed on even when a handles the key, here 97 for the letter a. Unhandled, key 65
  // is passed on as down, character and up. For F1 only the release (112) goes on; its press does
  // not.
  const std::vector<Case> cases = {
      {"handled", true, 0x41, "a", {ch + "97"}},
      {"not handled", false, 0x41, "a", {down + "65", ch + "97", up + "65"}},
      {"F1 not handled", false, win::VK_F1, "", {up + "112"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_forwarded.clear();
    a->takes = c.aTakes;
    win::headless::Key(c.vk, c.text);
    ASSERT_TRUE(win::headless::RunUntilIdle());
    EXPECT_EQ(g_forwarded, c.forwarded);
  }
}

TEST_F(RootFixture, ControlTimersStartAtTheNextTickAndStopWhenTheyAskOrAreStopped) {
  // Fire times are checked to the millisecond: only the virtual clock keeps them on a busy machine.
  win::headless::UseVirtualClock(true);
  const win::DWORD start = win::GetTickCount();
  a->keepTimer = false;
  ASSERT_TRUE(a->StartTimer(1, 200, nullptr));
  ASSERT_TRUE(win::PumpUntil([&] { return !a->timerFires.empty(); }, 1000));
  const win::DWORD first = a->timerTimes[0] - start;
  EXPECT_GT(first, 200u);
  EXPECT_LE(first, 250u) << "the next tick plus the interval";
  win::PumpMessages(1000);
  EXPECT_EQ(a->timerFires.size(), 1u) << "false stops it";

  // Stopped before the tick registered it: it never fires.
  b->keepTimer = true;
  ASSERT_TRUE(b->StartTimer(2, 100, nullptr));
  EXPECT_TRUE(b->StopTimer(2, nullptr));
  win::PumpMessages(1000);
  EXPECT_TRUE(b->timerFires.empty());

  // A control timer with the tick's id is taken for a tick.
  ASSERT_TRUE(b->StartTimer(CtrlRoot::kTickTimerId, 100, nullptr));
  win::PumpMessages(1000);
  EXPECT_TRUE(b->timerFires.empty());

  ASSERT_TRUE(b->StartTimer(3, 100, nullptr));
  win::PumpMessages(1000);
  // Up to 50 ms can pass before the timer is registered, which leaves 950 ms or nine intervals of
  // 100. Asking for eight keeps one in reserve.
  EXPECT_GE(b->timerFires.size(), 8u);
  b->StopTimer(3, nullptr);
}

TEST_F(RootFixture, PaintingDrawsTheBackgroundFrameAndChildrenAndAnEmptyUpdateOnlyCopies) {
  std::vector<std::string> drawn;
  a->fill = &kRed;
  a->drawLog = &drawn;
  root->Invalidate();
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_EQ(win::headless::PixelAt(window, 0, 0), win::RGB(255, 255, 255)) << "a repaint has an update area: no frame";
  EXPECT_EQ(win::headless::PixelAt(window, 150, 100), win::RGB(255, 255, 255));
  EXPECT_EQ(win::headless::PixelAt(window, 10, 10), win::RGB(255, 0, 0));
  // The last pixel of a, which covers x 10 to 49 and y 10 to 39; (50, 40) is background again.
  EXPECT_EQ(win::headless::PixelAt(window, 49, 39), win::RGB(255, 0, 0));
  EXPECT_EQ(win::headless::PixelAt(window, 50, 40), win::RGB(255, 255, 255));
  EXPECT_FALSE(drawn.empty());
  // A picture next to the test programs for a person to look at.
  win::headless::WriteSnapshotPng(window, testsupport::BinDir() + "/ctrl_root.png");

  // An update of only b's area leaves a undrawn.
  drawn.clear();
  b->Invalidate();
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_TRUE(drawn.empty());

  // Nothing has been invalidated, so this paint has an empty update area. No control is drawn, and
  // the red found at (10, 10) comes from the picture painted before.
  win::SendMessage(window, win::WM_PAINT, 0, 0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(win::headless::PixelAt(window, 10, 10), win::RGB(255, 0, 0));
}

TEST_F(RootFixture, AccumulatingDragsMoveLinearlyAndPutThePointerBack) {
  // A static setting that applies to the whole class, so the test turns it off again at its end.
  CtrlRoot::SetDragAccumulation(true, true);
  a->logMoves = true;
  MoveTo(20, 20);
  const win::POINT press = Screen(20, 20);
  win::headless::Press(win::headless::Button::Left);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  SetCaptureCtrl(a);
  a->calls.clear();
  for (int step = 0; step < 5; ++step) {
    win::POINT now{};
    // The pointer is put back to the press point after each move, so every step reads the position
    // anew and goes one pixel right. The root adds the steps up, which is why a sees x run from 11
    // to 15 while the pointer itself stays near the press.
    win::GetCursorPos(&now);
    win::headless::MoveTo(now.x + 1, now.y);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }
  std::vector<std::string> moves;
  // The warp back makes a move of its own, which hands on the same point again.
  for (const auto& call : a->calls)
    if (call.rfind("move", 0) == 0 && (moves.empty() || moves.back() != call)) moves.push_back(call);
  EXPECT_EQ(moves, (std::vector<std::string>{"move 11,10", "move 12,10", "move 13,10", "move 14,10", "move 15,10"}));
  win::POINT now{};
  win::GetCursorPos(&now);
  EXPECT_EQ(now.x, press.x);
  win::headless::Release(win::headless::Button::Left);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  CtrlRoot::SetDragAccumulation(false, false);
}

TEST_F(RootFixture, ButtonBitsComeFromTheMessageAndDieWithTheFocus) {
  a->logMoves = true;
  win::SendMessage(window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(20, 20));
  win::SendMessage(window, win::WM_MOUSEMOVE, win::MK_LBUTTON, At(21, 20));
  EXPECT_EQ(a->lastModifiers & kModLeftButton, kModLeftButton);
  // The focus goes elsewhere while the button is down: its release never comes here.
  win::SendMessage(window, win::WM_KILLFOCUS, reinterpret_cast<win::WPARAM>(main), 0);
  // A wParam of 0 says that no button is held, and the bit from the earlier press must not come
  // back.
  win::SendMessage(window, win::WM_MOUSEMOVE, 0, At(22, 20));
  EXPECT_EQ(a->lastModifiers & kModLeftButton, 0u);
  // The press took the mouse capture, and since no release message follows, the test gives it back
  // itself.
  win::ReleaseCapture();
}

TEST_F(RootFixture, AHandlerThatThrowsIsReportedAndTheMessageCountsAsNotHandled) {
  // Empties the record of prompts, so that the single one counted below comes from this press.
  win::prompts::Reset();
  a->throwOnPress = true;
  win::SendMessage(window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(20, 20));
  // The exception does not leave the window procedure: SendMessage returns normally and one prompt
  // is shown. The 0x201 in its text is WM_LBUTTONDOWN.
  const auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("Event handler: Exception detected (msg: 0x201)"), std::string::npos) << shown[0].text;
  win::ReleaseCapture();
}

}  // namespace
