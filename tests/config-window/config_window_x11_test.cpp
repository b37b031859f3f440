// The configuration window on a real display (Xvfb, named by scripts/test in
// PELORIN_TEST_DISPLAY) with the X11 driver: the screen shows what the layer composed,
// typing into a cell editor renames as headless typing does, and the program itself
// ends with status 0 on a click on Quit. Without a display they skip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CVstWrapperPluginMaker.h"
#include "CVstWrapperTableHelper.h"
#include "ConfigTestSupport.h"
#include "ConfigWindow.h"
#include "CtrlTextBox.h"
#include "ArtworkMarker.h"
#include "ProgramFolder.h"
#include "test_support.h"
#include "win/driver.h"
#include "win/message.h"
#include "win/testing/headless.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x11_person.h"

namespace fs = std::filesystem;
using configtest::ConfigWindow;

namespace {

// Only safety nets: on a busy machine the X server may take seconds to show a window.
constexpr win::DWORD kDeadlineMs = 60000;
constexpr auto kDeadline = std::chrono::seconds(60);

class ConfigWindowX11 : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
    std::string why;
    ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
    display_ = display;
    x_ = XOpenDisplay(display);
    ASSERT_NE(x_, nullptr);
    programs_ = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
    plugins_ = configtest::MakePluginFolder();
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }
  // Pixels of the screen at `at` that differ from `model` (-1: the screen could not be read).
  int Differences(const win::headless::Picture& model, win::POINT at) {
    return testsupport::ScreenDifferences(x_, at.x, at.y, model);
  }
  // From another connection, as a person would.
  void ClickAt(int x, int y) {
    XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
  }
  void TypeKey(KeySym sym, bool shifted = false) {
    const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(x_, sym);
    if (shifted) XTestFakeKeyEvent(x_, shift, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(x_, shift, False, CurrentTime);
    XFlush(x_);
  }
  std::uint32_t ScreenPixel(int x, int y) { return testsupport::ScreenPixel(x_, x, y); }

  std::string display_, programs_, plugins_;
  Display* x_ = nullptr;
};

TEST_F(ConfigWindowX11, TheScreenShowsTheWindowAndTypingRenamesInTheCellEditor) {
  std::string why;
  ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display_.c_str(), &why)) << why;
  OverrideProgramFolder(programs_);
  CVstPluginInfo delay;
  delay.isValidPlugin = 1;
  delay.originalName = delay.friendlyName = "Delay";
  delay.vendorName = "Acme";
  delay.pathOnDisk = "/plugins/Delay.so";
  delay.uniqueIdentifier = 4242;
  delay.Save();
  RunOptions options;
  ConfigWindow w(options);
  win::RECT rect{};
  win::GetWindowRect(w.ui->GetMainWindow(), &rect);
  const win::POINT origin{rect.left, rect.top};
  int differences = -1;
  win::PumpUntil(
      [&] {
        differences = Differences(win::headless::Snapshot(w.ui->GetMainWindow()), origin);
        return differences == 0;
      },
      kDeadlineMs);
  EXPECT_EQ(differences, 0) << "the screen equals the backing store";

  // A click on the display-name cell opens the editor; typed keys go into it.
  const win::POINT cell = w.Screen(ConfigWindow::ColumnX(CVstWrapperTableHelper::kDisplayName), ConfigWindow::RowY(0));
  ClickAt(cell.x, cell.y);
  VCtrl::CtrlTextBox* box = w.ui->GetTableHelper()->TextBox();
  ASSERT_TRUE(win::PumpUntil([&] { return box->IsEditing(); }, kDeadlineMs));
  TypeKey(XK_F, true);
  TypeKey(XK_o);
  TypeKey(XK_o);
  TypeKey(XK_Return);
  ASSERT_TRUE(win::PumpUntil([&] { return !box->IsEditing(); }, kDeadlineMs));
  EXPECT_EQ(w.ui->Database()[0].friendlyName, "Foo") << "as headless typing gives";
  EXPECT_EQ(configtest::LoadRecord("Delay").friendlyName, "Foo");
  OverrideProgramFolder("");
}

TEST_F(ConfigWindowX11, TheProgramEndsWithZeroOnAClickOnQuit) {
  const int screenWidth = DisplayWidth(x_, DefaultScreen(x_));
  const int screenHeight = DisplayHeight(x_, DefaultScreen(x_));
  // Centred on the screen, as the frame places it.
  const int left = (screenWidth - 888) / 2;
  const int top = (screenHeight - 515) / 2;
  const std::string program = programs_ + "/Tolvane";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("PELORIN_WINDOW_DRIVER");
    execl(program.c_str(), program.c_str(), "-nosplash", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Shown once the Quit button's picture is on the screen.
  const ArtworkColour quit = ArtworkMarkerColour(4011);
  auto shown = [](unsigned v) { return (v * 255u) >> 8; };
  const std::uint32_t quitPixel = (shown(quit.red) << 16) | (shown(quit.green) << 8) | shown(quit.blue);
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = -1;
  bool ended = false;
  bool clicked = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (!clicked && ScreenPixel(left + 356, top + 490) == quitPixel) {
      ClickAt(left + 355 + 69, top + 489 + 9);
      clicked = true;
    }
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) XSync(x_, False);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "Tolvane did not end within the safety net";
  EXPECT_TRUE(clicked) << "it ended before its window was shown";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
