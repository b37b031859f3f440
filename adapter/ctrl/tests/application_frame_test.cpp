/*
 * Runs whole application frames against the headless window system and checks exit codes, alerts,
 * geometry, closing and hiding. Each test puts its script in the build hook, which Run calls once
 * the windows exist and before its message loop starts. What the script posts is therefore handled
 * later, by the loop, while what it sends or pumps itself takes effect at once. Afterwards the
 * tests look at what the frame still holds and, in several cases, that no window is left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "CtrlRoot.h"
#include "VApplicationFrame.h"
#include "VException.h"
#include "support/ctrl_probes.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/window.h"

using namespace VCtrl;

namespace {

// A frame whose content hook runs a test's script and whose loop end answers as told.
class ScriptedFrame : public VApplicationFrame {
 public:
  // The centring test relies on this 300 by 200 size.
  ScriptedFrame() : VApplicationFrame({{0, 0}, {300, 200}}, "Scripted") {}
  void BuildContent() override {
    if (build) build(*this);
  }
  bool AfterMessageLoop() override { return afterLoop; }

  std::function<void(ScriptedFrame&)> build;
  bool afterLoop = true;
};

// Posted rather than sent, so the frame is torn down in the message loop and not in the middle of
// the build hook.
void Close(ScriptedFrame& frame) { win::PostMessage(frame.GetMainWindow(), win::WM_CLOSE, 0, 0); }

struct RunCase {
  const char* name;
  std::function<void(ScriptedFrame&)> build;
  bool afterLoop;
  std::int32_t result;
  const char* alert;  // "" when none
};

TEST(ApplicationFrameTest, RunReturnsTheLoopsCodeOrReportsWhatEscaped) {
  const RunCase cases[] = {
      {"closed", &Close, true, 0, ""},
      {"quit with a code", [](ScriptedFrame&) { win::PostQuitMessage(7); }, true, 7, ""},
      {"the loop end says no", &Close, false, -1, ""},
      {"a VException from the content", [](ScriptedFrame&) { throw VFoundation::VException(3, nullptr, "no content"); },
       true, -1, "Caught exception \nWith description:\nno content"},
      {"anything else from the content", [](ScriptedFrame&) { throw std::runtime_error("x"); }, true, 1,
       "Caught unknown exception within the main runtime of VApplicationFrame. Cannot continue"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    win::prompts::Reset();
    auto* frame = new ScriptedFrame();
    frame->build = c.build;
    frame->afterLoop = c.afterLoop;
    EXPECT_EQ(frame->Run(true), c.result);
    const auto shown = win::prompts::History();
    if (*c.alert) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.alert);
      EXPECT_EQ(shown[0].caption, "Alert");
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // After an exception the window is still open, so this release is also what makes the
    // destructor take it down.
    frame->Release();
    // Drain what a run that ended by an exception left behind.
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
    }
    EXPECT_EQ(win::headless::LiveWindows(), 0);
  }
  EXPECT_EQ(win::headless::BadWindowHandles(), 0);
}

// Building both frames in the same storage gives them the same address and so the same class
// names. The second Open then meets classes that are still registered and has to take them over.
TEST(ApplicationFrameTest, AFrameMadeWhereAnEarlierOneWasOpens) {
  // The window class names come from the frame's address.
  alignas(ScriptedFrame) unsigned char storage[sizeof(ScriptedFrame)];
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto* frame = new (storage) ScriptedFrame();
    frame->build = &Close;
    EXPECT_EQ(frame->Run(true), 0);
    // The storage is a local array, so the destructor is called directly and no memory is freed.
    frame->~ScriptedFrame();
  }
}

TEST(ApplicationFrameTest, TheFrameIsCentredAndItsRootFillsIt) {
  ScriptedFrame frame;
  // The checks run inside the hook because closing destroys the windows before Run returns.
  frame.build = [](ScriptedFrame& f) {
    const win::HWND main = f.GetMainWindow();
    win::RECT rect{};
    win::GetWindowRect(main, &rect);
    const int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
    const int screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
    // Half of the frame's 300 by 200 is 150 and 100.
    EXPECT_EQ(rect.left, screenWidth / 2 - 150);
    EXPECT_EQ(rect.top, screenHeight / 2 - 100);
    win::RECT client{};
    win::GetClientRect(main, &client);
    EXPECT_EQ(client.right, 300) << "the frame's windows have no non-client area";
    EXPECT_EQ(client.bottom, 200);
    CtrlRoot* root = f.GetRootCtrl();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetFrame().size.width, 300);
    EXPECT_EQ(reinterpret_cast<CtrlRoot*>(win::GetWindowLongPtr(f.GetRootWindow(), win::GWLP_USERDATA)), root);
    char name[80] = {};
    win::GetClassName(f.GetRootWindow(), name, sizeof(name));
    // Finding "Root" at position 0 means the class name starts with it.
    EXPECT_EQ(std::string(name).rfind("Root", 0), 0u);
    EXPECT_NE(win::GetWindowLongPtr(f.GetRootWindow(), win::GWL_EXSTYLE) & win::WS_EX_ACCEPTFILES, 0);

    // Opening again only shows the window.
    const long windows = win::headless::LiveWindows();
    // Hidden first, so that the visibility seen below can come from Open alone.
    win::ShowWindow(main, 0);
    EXPECT_TRUE(f.Open(true, 0, 0));
    EXPECT_TRUE(win::IsWindowVisible(main));
    EXPECT_EQ(win::headless::LiveWindows(), windows);

    // A new client size reaches the root window and the root control.
    win::SendMessage(main, win::WM_SIZE, 0, win::MAKELPARAM(250, 120));
    win::GetClientRect(f.GetRootWindow(), &client);
    EXPECT_EQ(client.right, 250);
    EXPECT_EQ(root->GetFrame().size.height, 120);
    Close(f);
  };
  EXPECT_EQ(frame.Run(true), 0);
  EXPECT_FALSE(frame.IsOpen());
  EXPECT_EQ(frame.GetRootCtrl(), nullptr);
}

TEST(ApplicationFrameTest, WithoutQuitOnCloseClosingOnlyHides) {
  ScriptedFrame frame;
  frame.SetQuitOnClose(false);
  auto* probe = new ctrltest::Probe();
  frame.build = [probe](ScriptedFrame& f) {
    probe->Create(1, {{0, 0}, {10, 10}}, f.GetRootCtrl(), nullptr);
    // The close is queued ahead of the quit, so the loop hides the window first and then ends with
    // code 4.
    Close(f);
    win::PostQuitMessage(4);
  };
  EXPECT_EQ(frame.Run(true), 4);
  EXPECT_TRUE(frame.IsOpen());
  EXPECT_FALSE(win::IsWindowVisible(frame.GetMainWindow()));
  EXPECT_EQ(probe->GetParent(), frame.GetRootCtrl()) << "the controls stay";
  frame.Destroy();
  // The test's own reference keeps the probe readable after the root has dropped it.
  EXPECT_EQ(probe->GetParent(), nullptr);
  EXPECT_EQ(win::headless::LiveWindows(), 0);
  probe->Release();
}

TEST(ApplicationFrameTest, HidingStopsTheTimersAndRemovesTheControls) {
  ScriptedFrame frame;
  auto* probe = new ctrltest::Probe();
  frame.build = [probe](ScriptedFrame& f) {
    probe->Create(1, {{0, 0}, {10, 10}}, f.GetRootCtrl(), nullptr);
    probe->StartTimer(1, 100, nullptr);
    // Pumps inside the hook, before the frame's own loop: 500 ms leaves room for several fires of
    // the 100 ms timer.
    win::PumpMessages(500);
    EXPECT_FALSE(probe->timerFires.empty());
    f.Hide();
    // Emptied after hiding, so a fire recorded during the next 500 ms would have to come from a
    // timer that is still running.
    probe->timerFires.clear();
    win::PumpMessages(500);
    EXPECT_TRUE(probe->timerFires.empty());
    EXPECT_EQ(probe->GetParent(), nullptr);
    EXPECT_FALSE(win::IsWindowVisible(f.GetMainWindow()));
    // The flag ends the loop without a WM_QUIT, so Run gives 0 and the frame stays open until the
    // test destroys it.
    f.SetStopFlag(true);
    win::PostMessage(f.GetMainWindow(), win::WM_NULL, 0, 0);
  };
  EXPECT_EQ(frame.Run(true), 0);
  EXPECT_TRUE(frame.IsOpen());
  frame.Destroy();
  probe->Release();
}

}  // namespace
