// The window model under the headless driver: classes, procedures, painting, focus,
// destruction, input routing, timers and the input state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "win/cursor.h"
#include "win/input.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

using namespace win;
using window_tests::Count;
using window_tests::HeadlessWindows;
using window_tests::Log;

namespace {

// Checks the window model from class registration to destruction, driving it with scripted input
// and reading back a message log. Most windows come from the fixture and use a recording
// procedure, so a test acts, pumps the queue and then counts messages per window. Tests that need
// special behaviour swap in a procedure of their own, and messages to that window are then logged
// only if it passes them on. Script calls such as Click only line up input; pumping or polling the
// key state makes it happen. Several tests clear or drain earlier messages first, so that exact
// counts hold.
class WindowModel : public HeadlessWindows {};

// Adds nothing to the default handling and records nothing, for tests that care only about the
// class or the queue.
LRESULT Other(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST_F(WindowModel, ClassesAreScopedByNameAndModuleAndGlobalClassesByName) {
  // Invented handle values that serve only to tell two modules apart.
  auto moduleA = reinterpret_cast<HINSTANCE>(0x1000);
  auto moduleB = reinterpret_cast<HINSTANCE>(0x2000);
  WNDCLASS wc{};
  wc.lpfnWndProc = Other;
  wc.lpszClassName = "Shared";
  wc.hInstance = moduleA;
  EXPECT_NE(RegisterClass(&wc), 0);
  wc.hInstance = moduleB;
  EXPECT_NE(RegisterClass(&wc), 0) << "another module registers the same name";
  // The module is still moduleB, so this repeats the registration just made and is the one that
  // must fail.
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // Spelled in lower case on purpose: class names match without regard to case.
  HWND w = CreateWindowEx(0, "shared", "", 0, 0, 0, 10, 10, nullptr, nullptr, moduleA, nullptr);
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(
      CreateWindowEx(0, "Shared", "", 0, 0, 0, 1, 1, nullptr, nullptr, reinterpret_cast<HINSTANCE>(0x3000), nullptr),
      nullptr);
  // The window was made from moduleA's class, so that registration is the one it holds in place.
  EXPECT_FALSE(UnregisterClass("Shared", moduleA)) << "a window of the class lives";
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("Shared", moduleA));
  EXPECT_TRUE(UnregisterClass("Shared", moduleB));

  // wc still carries moduleB. The window below is created with no module at all, which works
  // because the class is global, while unregistering names moduleB again.
  wc.style = CS_GLOBALCLASS;
  wc.lpszClassName = "Global";
  EXPECT_NE(RegisterClass(&wc), 0);
  HWND g = CreateWindowEx(0, "Global", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsWindow(g));
  char name[64];
  // The length leaves out the terminating null: "Global" is 6.
  EXPECT_EQ(GetClassName(g, name, sizeof name), 6);
  EXPECT_STREQ(name, "Global");
  DestroyWindow(g);
  EXPECT_TRUE(UnregisterClass("Global", moduleB));
}

TEST_F(WindowModel, LongsAndSubclassingAndStaleHandles) {
  HWND top = TopLevel(100, 100, 200, 100);
  SetWindowLongPtr(top, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 1234);
  // Static because the replacement procedure is a lambda without captures, the kind that converts
  // to a WNDPROC.
  static WNDPROC previous;
  static int subclassCalls;
  subclassCalls = 0;
  // The old procedure is known only once the new one is installed, so no message may reach the
  // window before this assignment completes.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++subclassCalls;
        return CallWindowProc(previous, h, m, w, l);
      })));
  EXPECT_EQ(previous, &window_tests::RecordingProc);
  SendMessage(top, WM_USER + 1, 5, 6);
  // One message, counted once here and once by the recorder, shows that it passed through both
  // procedures.
  EXPECT_EQ(subclassCalls, 1);
  EXPECT_EQ(Count(top, WM_USER + 1), 1);
  EXPECT_TRUE(DestroyWindow(top));
  // Taken after the window is gone, so the rise measured below comes from the stale uses alone.
  long bad = headless::BadWindowHandles();
  EXPECT_FALSE(IsWindow(top));
  // The slot held 1234, so 0 shows that the old value cannot be read through a dead handle.
  EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_GT(headless::BadWindowHandles(), bad);
  // A foreign X11 id is never taken for one of ours.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1200003)));
}

TEST_F(WindowModel, GeometryOfCaptionedTopLevelAndChildren) {
  HWND top = TopLevel(100, 50, 300, 200);
  RECT r;
  GetWindowRect(top, &r);
  // TopLevel places the client area, and the frame goes around it: 100 - 3 = 97 on the left, 50 -
  // 23 = 27 at the top with the caption, and 300 + 2 * 3 = 306 wide.
  EXPECT_EQ(r.left, 97);
  EXPECT_EQ(r.top, 27);
  EXPECT_EQ(r.right - r.left, 306);
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  HWND child = Child(top, 10, 20, 50, 40);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The parent's client origin plus the child's offset: 100 + 10 and 50 + 20.
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 70);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
  // Screen point (115, 75) is (5, 5) inside the child. The next one, (105, 55), is (5, 5) in the
  // parent's client area, left of and above the child.
  EXPECT_EQ(WindowFromPoint(POINT{115, 75}), child);
  EXPECT_EQ(WindowFromPoint(POINT{105, 55}), top);
  EXPECT_TRUE(IsWindow(GetDesktopWindow()));
  GetWindowRect(GetDesktopWindow(), &r);
  EXPECT_EQ(r.right, 1280);
}

TEST_F(WindowModel, WithoutTheLayersNonClientAreaMetricsAreZeroAndClientIsWhole) {
  // The setting outlives this test and others measure frames with it on, so a destructor restores
  // it however the test is left.
  struct Restore {
    ~Restore() { SetLayerNonClientArea(TRUE); }
  } restore;
  EXPECT_TRUE(LayerNonClientArea());
  const int metrics[] = {SM_CYCAPTION, SM_CXFIXEDFRAME, SM_CYFIXEDFRAME, SM_CXEDGE, SM_CYEDGE};
  for (int index : metrics) EXPECT_GT(GetSystemMetrics(index), 0) << index;
  SetLayerNonClientArea(FALSE);
  for (int index : metrics) EXPECT_EQ(GetSystemMetrics(index), 0) << index;
  EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1) << "a bordered child keeps its border";
  // A frame sized for an 888 x 515 client with edges and caption is exactly that.
  HWND top = CreateWindowEx(
      0, "TestRecorder", "top", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 888 + 2 * GetSystemMetrics(SM_CXEDGE),
      515 + 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION), nullptr, nullptr, nullptr, nullptr);
  // Created without TopLevel, so it is added to the fixture's list by hand.
  windows_.push_back(top);
  RECT window, client;
  GetWindowRect(top, &window);
  GetClientRect(top, &client);
  // Every metric added to the requested size is now 0, so 888 + 2 * 0 by 515 + 2 * 0 + 0 is both
  // the window and the client.
  EXPECT_EQ(window.right - window.left, 888);
  EXPECT_EQ(window.bottom - window.top, 515);
  EXPECT_EQ(client.right, 888);
  EXPECT_EQ(client.bottom, 515);
  EXPECT_EQ(WindowFromPoint(POINT{1, 1}), top);
}

TEST_F(WindowModel, NewWindowPaintsOnceWithEraseAndComposesChildrenOnTop) {
  HWND top = TopLevel(0, 0, 40, 30);
  HWND child = Child(top, 10, 10, 5, 5);
  SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == WM_PAINT) {
                       PAINTSTRUCT ps;
                       // BeginPaint validates the window. Without it WM_PAINT would keep being
                       // generated and the queue would not go idle.
                       HDC dc = BeginPaint(h, &ps);
                       HBRUSH b = CreateSolidBrush(RGB(200, 0, 0));
                       RECT all{0, 0, 5, 5};
                       FillRect(dc, &all, b);
                       DeleteObject(b);
                       EndPaint(h, &ps);
                       return 0;
                     }
                     return DefWindowProc(h, m, w, l);
                   }));
  RECT u;
  // The whole client area is already waiting to be painted before a single message is pumped.
  EXPECT_TRUE(GetUpdateRect(top, &u, FALSE));
  EXPECT_EQ(u.right, 40);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_FALSE(GetUpdateRect(top, &u, FALSE)) << "DefWindowProc validates";
  EXPECT_EQ(Count(top, WM_PAINT), 1);
  EXPECT_EQ(Count(top, WM_ERASEBKGND), 1);
  EXPECT_EQ(headless::PixelAt(top, 2, 2), RGB(10, 20, 30)) << "class brush";
  // Point (12, 12) in the parent is (2, 2) in the child, inside its 5 x 5 fill.
  EXPECT_EQ(headless::PixelAt(top, 12, 12), RGB(200, 0, 0)) << "child on top";
  // A null rectangle means the whole client area, and FALSE asks for no erase: the paint count
  // goes to 2 while the erase count stays at 1.
  InvalidateRect(top, nullptr, FALSE);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Count(top, WM_PAINT), 2);
  EXPECT_EQ(Count(top, WM_ERASEBKGND), 1) << "no erase asked";
  EXPECT_EQ(headless::PixelAt(top, 12, 12), RGB(200, 0, 0)) << "repainting the parent never hides the child";
  std::string png = std::string(getenv("TMPDIR")) + "/top.png";
  EXPECT_TRUE(headless::WriteSnapshotPng(top, png));
}

TEST_F(WindowModel, FilteredPeekFindsPaintAmongOtherMessages) {
  HWND top = TopLevel(0, 0, 10, 10);
  PostMessage(top, WM_USER, 0, 0);
  MSG m;
  // The new window's paint is pending behind an earlier post, and the filter must still reach it.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  EXPECT_EQ(m.hwnd, top);
  // Fetching WM_PAINT does not validate the window, so a paint is still due here and the posted
  // message has to win over it.
  ASSERT_TRUE(PeekMessage(&m, top, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER) << "posted messages come before paint";
}

TEST_F(WindowModel, FocusMovesWithKillAndSetAndLeavesADyingWindowFirst) {
  HWND top = TopLevel(0, 0, 100, 100);
  HWND a = Child(top, 0, 0, 10, 10);
  HWND b = Child(top, 20, 0, 10, 10);
  EXPECT_EQ(SetFocus(a), nullptr);
  // Drops the creation messages and the first focus change, so the exact size and order can be
  // checked.
  Log().clear();
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].hwnd, a);
  EXPECT_EQ(Log()[0].message, WM_KILLFOCUS);
  // Each message names the other window: WM_KILLFOCUS the one gaining focus, WM_SETFOCUS the one
  // losing it.
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].wParam), b);
  EXPECT_EQ(Log()[1].message, WM_SETFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[1].wParam), a);
  Log().clear();
  DestroyWindow(b);
  ASSERT_GE(Log().size(), 2u);
  EXPECT_EQ(Log()[0].message, WM_KILLFOCUS) << "the dying focus window learns first";
  EXPECT_EQ(Log()[1].message, WM_DESTROY);
  // Focus is not handed on to the parent or the sibling.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowModel, WindowDestroyedInsideItsOwnProcedureFailsCleanlyAfterwards) {
  HWND top = TopLevel(0, 0, 100, 100);
  HWND child = Child(top, 0, 0, 10, 10);
  static bool alive;
  SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == WM_USER) {
                       DestroyWindow(h);
                       // Already false while the procedure is still running: the handle dies
                       // inside DestroyWindow, not when the message returns.
                       alive = IsWindow(h);
                       // Later calls on the dead handle fail without harm.
                       SetWindowLongPtr(h, GWLP_USERDATA, 1);
                       return 7;
                     }
                     return DefWindowProc(h, m, w, l);
                   }));
  // The sender still gets the procedure's own result although its window no longer exists.
  EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 7);
  EXPECT_FALSE(alive);
  EXPECT_EQ(Count(top, WM_DESTROY), 0);
}

TEST_F(WindowModel, ScriptedClicksReachTheDeepestWindowAndAsyncStateFollows) {
  HWND top = TopLevel(100, 100, 200, 200);
  HWND child = Child(top, 50, 50, 20, 20);
  headless::Click(155, 160, headless::Button::Left, 100);
  POINT p;
  // The tracking-loop pattern: poll until the button is down, then until it is up.
  int polls = 0;
  // A negative value means the button is down. The loop pumps no messages, so polling itself has
  // to move the script forward; the limit ends the loop if it does not.
  while (GetAsyncKeyState(VK_LBUTTON) >= 0 && ++polls < 1000) {
  }
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 155);
  // The same counter goes on, so 5000 bounds both loops together and the check below covers either
  // one getting stuck.
  while (GetAsyncKeyState(VK_LBUTTON) < 0 && ++polls < 5000) {
  }
  EXPECT_LT(polls, 5000);
  // The mouse messages are still queued although the button is already up again.
  ASSERT_TRUE(headless::RunUntilIdle());
  ASSERT_EQ(Count(child, WM_LBUTTONDOWN), 1);
  for (const auto& s : Log()) {
    if (s.hwnd == child && s.message == WM_LBUTTONDOWN) {
      // Client coordinates of the child, whose screen origin is (150, 150): 155 - 150 = 5 and 160
      // - 150 = 10.
      EXPECT_EQ(GET_X_LPARAM(s.lParam), 5);
      EXPECT_EQ(GET_Y_LPARAM(s.lParam), 10);
      // The flags describe the moment of the press, not the present state of the button.
      EXPECT_TRUE(s.wParam & MK_LBUTTON);
    }
  }
  EXPECT_EQ(Count(child, WM_LBUTTONUP), 1);
  EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 0);
}

TEST_F(WindowModel, SwappedButtonsKeepThePhysicalAsyncState) {
  HWND top = TopLevel(0, 0, 50, 50);
  headless::SetSwapButtons(true);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
  headless::MoveTo(10, 10);
  headless::Press(headless::Button::Left, 1);
  ASSERT_TRUE(headless::RunUntilIdle());
  // The key state follows the physical left button, while the messages below report the swapped,
  // right one.
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(Count(top, WM_RBUTTONDOWN), 1);
  EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 0);
  // Leaves no button held when the test ends; a held one would be let go by the watchdog and
  // counted.
  headless::Release(headless::Button::Left);
  ASSERT_TRUE(headless::RunUntilIdle());
}

TEST_F(WindowModel, WheelGoesToTheFocusWindowInScreenCoordinatesAndUpToTheParent) {
  HWND top = TopLevel(100, 100, 200, 200);
  HWND child = Child(top, 0, 0, 20, 20);
  SetFocus(child);
  // Outside the child, which covers 100 to 120 both ways, so only the focus can bring the wheel to
  // it.
  headless::MoveTo(130, 140);
  headless::Wheel(-WHEEL_DELTA, 1);
  ASSERT_TRUE(headless::RunUntilIdle());
  ASSERT_EQ(Count(top, WM_MOUSEWHEEL), 1) << "unhandled by the child, passed to its parent";
  for (const auto& s : Log()) {
    if (s.hwnd == child && s.message == WM_MOUSEWHEEL) {
      EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(s.wParam), -120);
      // Unlike the button messages, the wheel carries the screen position unchanged.
      EXPECT_EQ(GET_X_LPARAM(s.lParam), 130);
      EXPECT_EQ(GET_Y_LPARAM(s.lParam), 140);
    }
  }
}

TEST_F(WindowModel, KeysGoToTheFocusWindowAndTranslateToCharacters) {
  HWND top = TopLevel(0, 0, 50, 50);
  SetFocus(top);
  headless::Type("aZ");
  headless::Key(VK_RETURN);
  ASSERT_TRUE(headless::RunUntilIdle());
  std::vector<WPARAM> chars;
  for (const auto& s : Log())
    if (s.hwnd == top && s.message == WM_CHAR) chars.push_back(s.wParam);
  // Three keys give three characters. The capital arrives as 'Z' with no extra WM_KEYDOWN for a
  // shift key, and Return becomes a carriage return.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 'Z', '\r'}));
  EXPECT_EQ(Count(top, WM_KEYDOWN), 3);
  EXPECT_EQ(Count(top, WM_KEYUP), 3);
}

TEST_F(WindowModel, CaptureTakesMouseInputAndAnnouncesItsLoss) {
  HWND top = TopLevel(0, 0, 100, 100);
  HWND a = Child(top, 0, 0, 10, 10);
  HWND b = Child(top, 50, 50, 10, 10);
  EXPECT_EQ(SetCapture(a), nullptr);
  // The point lies inside b, yet a has the capture and must receive the click.
  headless::Click(55, 55);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Count(a, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(Count(b, WM_LBUTTONDOWN), 0);
  // The previous owner is still a, so releasing the button did not end the capture.
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(Count(a, WM_CAPTURECHANGED), 1);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowModel, DoubleClicksOnlyForClassesThatAskForThem) {
  WNDCLASS wc{};
  // The recording procedure is reused so that Count works for this class too.
  wc.lpfnWndProc = window_tests::RecordingProc;
  wc.lpszClassName = "Dbl";
  wc.style = CS_DBLCLKS;
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = TopLevel(0, 0, 100, 100);
  HWND dbl = CreateWindowEx(0, "Dbl", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
  headless::Click(10, 10, headless::Button::Left, 20);
  // One pixel away from the first click, which is still near enough to pair. The second press
  // arrives as WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN.
  headless::Click(11, 11, headless::Button::Left, 20);
  // Outside the 50 x 50 child, so this pair goes to the parent, whose class did not ask for double
  // clicks and gets two plain presses.
  headless::Click(60, 60, headless::Button::Left, 20);
  headless::Click(60, 60, headless::Button::Left, 20);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Count(dbl, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(Count(dbl, WM_LBUTTONDBLCLK), 1);
  EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 2);
  EXPECT_EQ(Count(top, WM_LBUTTONDBLCLK), 0);
  // The window goes first, because a class with a living window cannot be unregistered.
  DestroyWindow(dbl);
  UnregisterClass("Dbl", nullptr);
}

TEST_F(WindowModel, WindowTimersPostAndStopWithTheirWindow) {
  HWND top = TopLevel(0, 0, 10, 10);
  ASSERT_TRUE(headless::RunUntilIdle());
  SetTimer(top, 42, 100, nullptr);
  // Due at 100, 200 and 300 ms, so three ticks fit into 350 ms.
  PumpMessages(350);
  EXPECT_EQ(Count(top, WM_TIMER), 3);
  DestroyWindow(top);
  // Long enough for three more ticks had the timer survived. The dead handle then serves only as a
  // key into the log.
  PumpMessages(300);
  EXPECT_EQ(Count(top, WM_TIMER), 3);
}

TEST_F(WindowModel, CursorsAreRecorded) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<const char*>(1)), nullptr);
  SetCursor(wait);
  // 32514 is the resource number behind IDC_WAIT.
  EXPECT_EQ(headless::CurrentCursorId(), 32514u);
  EXPECT_EQ(SetCursor(LoadCursor(nullptr, IDC_ARROW)), wait);
  // The call returns the new display count: 0 goes to -1 and back to 0, which leaves the cursor as
  // it was for later tests.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(WindowModel, SendFromAnotherThreadRunsOnTheOwningThread) {
  HWND top = TopLevel(0, 0, 10, 10);
  static DWORD ranOn;
  DWORD self = GetCurrentThreadId();
  SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == WM_USER) {
                       ranOn = GetCurrentThreadId();
                       // Any value but 0 would do, since 0 is what the pump below takes to mean
                       // that no answer has come.
                       return 99;
                     }
                     return DefWindowProc(h, m, w, l);
                   }));
  std::atomic<LRESULT> result{0};  // read by the pump while the other thread writes it
  std::thread other([&] { result = SendMessage(top, WM_USER, 0, 0); });
  // The sender blocks until this thread handles the message, so joining before pumping would
  // deadlock.
  PumpUntil([&] { return result != 0; }, 5000);
  other.join();
  EXPECT_EQ(result.load(), 99);
  EXPECT_EQ(ranOn, self);
}

TEST_F(WindowModel, HeldButtonAfterTheScriptIsReleasedByTheWatchdog) {
  TopLevel(0, 0, 10, 10);
  headless::MoveTo(5, 5);
  headless::Press(headless::Button::Left, 1);
  int polls = 0;
  while (GetAsyncKeyState(VK_LBUTTON) >= 0 && ++polls < 100) {
  }
  // The script has no release left, so this loop ends through the watchdog or at its limit.
  while (GetAsyncKeyState(VK_LBUTTON) < 0 && ++polls < 20000) {
  }
  EXPECT_LT(polls, 20000);
  EXPECT_EQ(headless::WatchdogTrips(), 1);
  // Counted and reported: the fixture expects none, so clear the expectation here.
  headless::Reset();
}

}  // namespace

// A thread that makes a window has a queue from then on, as the system gives one: a post
// to the window arrives although the thread has not polled yet.
TEST_F(WindowModel, AWindowsThreadReceivesPostsBeforeItFirstPolls) {
  BOOL posted = FALSE;
  BOOL arrived = FALSE;
  // The results leave the thread through captured locals. Joining at once keeps them alive for the
  // thread and makes them ready to read afterwards.
  std::thread([&] {
    WNDCLASS wc{};
    wc.lpfnWndProc = Other;
    wc.lpszClassName = "FreshThreadWindow";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "FreshThreadWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    posted = PostMessage(w, WM_USER + 5, 1, 2);
    MSG msg{};
    // The filter asks for this one message, so nothing that creation queued can stand in for it.
    arrived = PeekMessage(&msg, w, WM_USER + 5, WM_USER + 5, PM_REMOVE);
    // A window has to be destroyed by the thread that made it.
    DestroyWindow(w);
  }).join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(arrived);
}
