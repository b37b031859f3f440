/*
 * Checks the dialog slots of a hosted window and the general window data they resemble. Values are
 * stored and read back by index, with the last error telling a stored zero from a refused index. A
 * dialog procedure placed in its slot then answers sent messages, leaving its result in the
 * message result slot, until the previous value is put back.
 */
#include "win/dialog_proc.h"

#include <gtest/gtest.h>

#include "win/error.h"
#include "win/hosted_window.h"
#include "win/registered_message.h"
#include "window_test_support.h"

using namespace win;

namespace {

class DialogSlots : public window_tests::HeadlessWindows {};

// Filled in by the test before the procedure is installed, because a registered message gets its
// number at run time.
UINT g_queryCancel = 0;
constexpr UINT kHandledWithSeven = WM_USER + 1;
constexpr UINT kLeftToDefault = WM_USER + 2;

// Cancels the query as the shell asks it; answers one more message with 7.
INT_PTR CancelAndAnswerSevenProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == g_queryCancel) {
    // TRUE alone only says the message was handled; the sender receives the value stored in this
    // slot.
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  if (message == kHandledWithSeven) {
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 7);
    return TRUE;
  }
  // For this message the return value itself reaches the sender, so 5 comes back without the slot
  // being written.
  if (message == WM_INITDIALOG) return 5;
  return FALSE;
}

}  // namespace

TEST_F(DialogSlots, HostedWindowKeepsEachSlot) {
  int toolkitWindow = 0;
  HWND hosted = CreateHostedWindow(&toolkitWindow);
  ASSERT_NE(hosted, nullptr);
  for (int slot : {DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER}) {
    EXPECT_EQ(GetWindowLongPtr(hosted, slot), 0) << slot;
    // A previous value of 0 looks like a failure, so the call must clear this stale error to show
    // that it succeeded.
    SetLastError(ERROR_INVALID_PARAMETER);
    // Adding the slot index gives each slot its own value, so slots sharing storage would show up.
    EXPECT_EQ(SetWindowLongPtr(hosted, slot, 0x1234 + slot), 0) << slot;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << slot;
    EXPECT_EQ(SetWindowLongPtr(hosted, slot, 0x5678), 0x1234 + slot) << slot;
  }
  for (int slot : {DWLP_MSGRESULT, DWLP_USER}) EXPECT_EQ(GetWindowLongPtr(hosted, slot), 0x5678) << slot;
  // 0x5678 is not a function. The slot is emptied before DestroyWindow so that no message sent
  // during destruction can be passed to it.
  SetWindowLongPtr(hosted, DWLP_DLGPROC, 0);
  DestroyWindow(hosted);
}

TEST_F(DialogSlots, WindowDataFollowsTheClassSize) {
  // A value takes 8 bytes, so an index fits when index + 8 is at most the extra size: with 16
  // bytes, 8 ends exactly at 16 and fits, while 9 would end at 17.
  const struct {
    int extra;
    int index;
    bool fits;
  } cases[] = {{0, 0, false},
               {16, 0, true},
               {16, 8, true},
               {16, 9, false},
               {16, 16, false},
               {DLGWINDOWEXTRA, DWLP_USER, true},
               {DLGWINDOWEXTRA, DLGWINDOWEXTRA - 7, false}};
  for (const auto& c : cases) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.cbWndExtra = c.extra;
    wc.lpszClassName = "SlotTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND hwnd = CreateWindowEx(0, "SlotTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetLastError(ERROR_SUCCESS);
    SetWindowLongPtr(hwnd, c.index, 42);
    EXPECT_EQ(GetWindowLongPtr(hwnd, c.index), c.fits ? 42 : 0) << c.extra << "/" << c.index;
    EXPECT_EQ(GetLastError(), c.fits ? ERROR_SUCCESS : ERROR_INVALID_INDEX) << c.extra << "/" << c.index;
    DestroyWindow(hwnd);
    // The next row registers the same class name with another extra size, so this one must be gone
    // first.
    ASSERT_TRUE(UnregisterClass("SlotTest", nullptr));
  }
}

TEST_F(DialogSlots, ProcedureInTheSlotAnswersSentMessagesUntilRestored) {
  g_queryCancel = RegisterWindowMessage("QueryCancelAutoPlay");
  ASSERT_NE(g_queryCancel, 0u);
  int toolkitWindow = 0;
  HWND hosted = CreateHostedWindow(&toolkitWindow);
  ASSERT_NE(hosted, nullptr);
  LONG_PTR previous = SetWindowLongPtr(hosted, DWLP_DLGPROC,
                                       reinterpret_cast<LONG_PTR>(static_cast<DLGPROC>(CancelAndAnswerSevenProc)));
  const struct {
    UINT message;
    LRESULT result;
  } cases[] = {{g_queryCancel, 1}, {kHandledWithSeven, 7}, {kLeftToDefault, 0}, {WM_INITDIALOG, 5}};
  for (const auto& c : cases) {
    // A leftover 99 would surface as the answer to kLeftToDefault, which the procedure does not
    // handle; the expected 0 shows that the slot is reset for each message.
    SetWindowLongPtr(hosted, DWLP_MSGRESULT, 99);
    EXPECT_EQ(SendMessage(hosted, c.message, 0, 0), c.result) << c.message;
  }
  EXPECT_EQ(GetWindowLongPtr(hosted, DWLP_MSGRESULT), 0);  // cleared before the procedure ran

  SetWindowLongPtr(hosted, DWLP_DLGPROC, previous);
  EXPECT_EQ(SendMessage(hosted, g_queryCancel, 0, 0), 0);
  DestroyWindow(hosted);
}
