// The shell's AutoPlay question: a window that cancels it keeps a new disc from playing.
#include "win/testing/autoplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/dialog_proc.h"
#include "win/hosted_window.h"
#include "win/paths.h"
#include "win/registered_message.h"
#include "win/testing/volumes.h"
#include "win/volume.h"
#include "window_test_support.h"

using namespace win;

namespace {

class AutoPlayTest : public window_tests::HeadlessWindows {};

// A dialog procedure answers in two parts: the TRUE says the message was handled, while the answer
// itself goes into DWLP_MSGRESULT. Here it is the stored 1 that cancels. RegisterWindowMessage
// gives the same number for the same string, so the procedure can look the message up by name on
// each call.
INT_PTR CancellingProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != RegisterWindowMessage("QueryCancelAutoPlay")) return FALSE;
  SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 1);
  return TRUE;
}

// Returns TRUE like the cancelling one but stores 0, which shows that handling the question is not
// enough to cancel it.
INT_PTR AllowingProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != RegisterWindowMessage("QueryCancelAutoPlay")) return FALSE;
  SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
  return TRUE;
}

// A top-level window whose procedure cancels the question.
LRESULT CancellingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window procedure gives its answer as the return value, with no DWLP_MSGRESULT in between.
  if (message == RegisterWindowMessage("QueryCancelAutoPlay")) return 1;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Can be called again, since create_directories accepts a folder that exists. The temporary stream
// closes at the end of its statement, so the file is complete before the path is returned.
std::string DiscFolder() {
  const std::string folder = WinRoot() + "/discs/a";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/setup.exe") << "x";
  return folder;
}

}  // namespace

TEST_F(AutoPlayTest, TheAskedWindowDecides) {
  int toolkitWindow = 0;
  HWND hosted = CreateHostedWindow(&toolkitWindow);
  ASSERT_NE(hosted, nullptr);
  win::testing::AddDrive('E', DRIVE_CDROM);
  const struct {
    DLGPROC proc;
    bool cancelled;
  } cases[] = {{CancellingProc, true}, {AllowingProc, false}, {nullptr, false}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // The same window gets another dialog procedure on each pass, so only the answer varies; with
    // a null one nobody cancels.
    SetWindowLongPtr(hosted, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(c.proc));
    // Asked with 'e' but read back below with 'E': both must mean the same drive.
    EXPECT_EQ(win::testing::QueryAutoPlay('e', hosted), c.cancelled);
    expected.push_back(c.cancelled ? win::testing::kAutoPlayCancelled : win::testing::kAutoPlayWouldPlay);
  }
  DestroyWindow(hosted);
  EXPECT_FALSE(win::testing::QueryAutoPlay('E', hosted));  // a window that is gone cancels nothing
  expected.push_back(win::testing::kAutoPlayWouldPlay);
  // Outcomes are kept in the order of the questions: one cancelled, then three that would play,
  // the last from the destroyed window.
  EXPECT_EQ(win::testing::AutoPlayOutcomes('E'), expected);
}

TEST_F(AutoPlayTest, AnInsertedDiscAsksTheForegroundWindow) {
  win::testing::AddDrive('E', DRIVE_CDROM);
  const std::string disc = DiscFolder();
  ASSERT_TRUE(win::testing::InsertDisc('E', disc, "ONE"));  // nobody in front: it would play

  WNDCLASS wc{};
  wc.lpfnWndProc = CancellingWindowProc;
  wc.lpszClassName = "AutoPlayCanceller";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND front = CreateWindowEx(0, "AutoPlayCanceller", "front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(front, nullptr);
  SetForegroundWindow(front);
  // Without this check a window that failed to come to the front would show up only as a wrong
  // second outcome.
  ASSERT_EQ(GetForegroundWindow(), front);
  ASSERT_TRUE(win::testing::InsertDisc('E', disc, "TWO"));
  // The window has to go first, because a class cannot be unregistered while one of its windows
  // exists.
  DestroyWindow(front);
  UnregisterClass("AutoPlayCanceller", nullptr);

  EXPECT_EQ(win::testing::AutoPlayOutcomes('E'),
            (std::vector<std::string>{win::testing::kAutoPlayWouldPlay, win::testing::kAutoPlayCancelled}));
}
