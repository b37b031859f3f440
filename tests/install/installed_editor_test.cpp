// The installed plug-ins' editor, with only the plug-ins' package installed: its "Open
// Pelorin Remote" finds no program and says what brings it (the package pelorin-remote),
// never a system folder to put a program in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "InstalledTree.h"
#include "VstHost.h"
#include "scoped_variable.h"
#include "test_support.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

constexpr int kEditorWidth = 750;
constexpr int kEditorHeight = 534;
// The launch button's middle, in the editor's window.
constexpr int kLaunchX = 17 + 96;
constexpr int kLaunchY = 94 + 10;

win::LRESULT InstalledEditorHostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(InstallTree, ThePlugInsAloneNameThePackageThatBringsTheRemoteProgram) {
  const InstalledTree tree = InstalledTree::PlugInsInPlace();
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  ASSERT_FALSE(fs::exists(tree.Path("lib/pelorin/PelorinRemoteControl")));
  // The plug-ins' log says what the editor's notice says, from the line's start.
  const std::string log = testsupport::WinRoot() + "/quorvin.log";
  const testsupport::ScopedVariable logFile("QUORVIN_DEBUG_PRINT_FILE", log.c_str());
  const testsupport::ScopedVariable immediately("QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1");
  // No program on PATH either: a folder of the test's own, empty.
  const std::string empty = testsupport::WinRoot() + "/empty";
  fs::create_directories(empty);
  const testsupport::ScopedVariable path("PATH", empty.c_str());

  win::headless::Reset();
  win::WNDCLASS wc{};
  wc.lpfnWndProc = InstalledEditorHostProc;
  wc.lpszClassName = "InstalledEditorHost";
  ASSERT_NE(win::RegisterClass(&wc), 0);
  const win::HWND window = win::CreateWindowEx(0, "InstalledEditorHost", "Host", win::WS_VISIBLE, 20, 20, kEditorWidth,
                                               kEditorHeight, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    vsthost::VstHost host;
    ASSERT_TRUE(host.load(tree.Path("lib/vst/QuorvinFX.so")));
    ASSERT_TRUE(host.openEditor(window));
    host.idleEditor();
    ASSERT_TRUE(win::headless::RunUntilIdle());
    win::POINT at{kLaunchX, kLaunchY};
    win::ClientToScreen(window, &at);
    win::headless::Click(at.x, at.y, win::headless::Button::Left, 20);
    ASSERT_TRUE(win::headless::RunUntilIdle());
    host.idleEditor();
    host.closeEditor();
  }
  win::DestroyWindow(window);
  win::UnregisterClass("InstalledEditorHost", nullptr);

  const std::string said = testsupport::ReadFile(log);
  EXPECT_NE(said.find("Pelorin Remote Control is not installed on this computer.\n"
                      "It comes in the package pelorin-remote: sudo apt install pelorin-remote\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("/usr/lib/vst"), std::string::npos) << said;
  EXPECT_EQ(said.find("Put "), std::string::npos) << said;
}

}  // namespace
}  // namespace installtest
