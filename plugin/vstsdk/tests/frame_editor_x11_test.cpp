// The editor bases in a window of another X client, as an outside Linux host hands one
// over. Under Xvfb (scripts/test names it in PELORIN_TEST_DISPLAY); without one it skips.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame_test_support.h"
#include "test_support.h"
#include "vst/AEffGUIEditor.h"
#include "vst/AudioEffectX.h"
#include "vstgui/CFrame.h"
#include "win/driver.h"
#include "win/message.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>

namespace {

using frametest::Effect;

struct ForeignParentEditor : AEffGUIEditor {
  explicit ForeignParentEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    rect.right = 100;
    rect.bottom = 80;
  }
  bool open(void* parent) override {
    AEffGUIEditor::open(parent);
    frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 100, 80), parent, this);
    return frame->getSystemWindow() != nullptr;
  }
  void close() override {
    if (frame) frame->forget();
    frame = nullptr;
    AEffGUIEditor::close();
  }
};

constexpr win::UINT kPosted = win::WM_USER + 7;
int g_delivered = 0;
win::WNDPROC g_frameProc = nullptr;

win::LRESULT CountDelivered(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kPosted) ++g_delivered;
  return win::CallWindowProc(g_frameProc, hwnd, message, wParam, lParam);
}

VstIntPtr dispatchWithPointer(AudioEffect& e, VstInt32 opcode, void* ptr = nullptr) {
  AEffect* record = e.getAeffect();
  return record->dispatcher(record, opcode, 0, 0, ptr, 0.0f);
}

// Nothing else pumps the queue for such a host: its idle calls deliver what waits there;
// a control's idle loop inside a delivered click never does.
TEST(GuiEditorOutsideHost, TheHostsIdleDeliversTheQueueAndAControlsIdleLoopDoesNot) {
  const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
  std::string why;
  ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
  setenv("DISPLAY", display, 1);
  unsetenv("PELORIN_X11_DISPLAY");
  Display* x = XOpenDisplay(display);
  ASSERT_NE(x, nullptr);
  const ::Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 40, 40, 100, 80, 0, 0, 0);
  XMapWindow(x, host);
  XSync(x, False);

  Effect effect(&frametest::RecordingHost::callback);
  auto* editor = new ForeignParentEditor(&effect);
  ASSERT_EQ(dispatchWithPointer(effect, effEditOpen, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host))), 1);
  EXPECT_TRUE(win::InForeignWindow(editor->getFrame()->getSystemWindow()));

  // A message waits in the queue for the frame's window.
  win::MSG message;
  win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE);  // the thread's queue
  win::HWND window = editor->getFrame()->getSystemWindow();
  g_delivered = 0;
  g_frameProc = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(CountDelivered)));
  ASSERT_TRUE(win::PostMessage(window, kPosted, 0, 0));
  editor->doIdleStuff();
  EXPECT_EQ(g_delivered, 0);
  dispatchWithPointer(effect, effEditIdle);
  EXPECT_EQ(g_delivered, 1);

  dispatchWithPointer(effect, effEditClose);
  XDestroyWindow(x, host);
  XCloseDisplay(x);
}

}  // namespace
