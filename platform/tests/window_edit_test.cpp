// The built-in EDIT control: text, selection, limit, keys, colours from the parent and
// subclassing.
#include <gtest/gtest.h>

#include "win/edit.h"
#include "win/input.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

using namespace win;
using window_tests::HeadlessWindows;

namespace {

class EditControl : public HeadlessWindows {
 protected:
  HWND Edit(HWND parent, const char* text, DWORD style = ES_LEFT | ES_AUTOHSCROLL) {
    return CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 16, parent, nullptr, nullptr,
                          nullptr);
  }
  std::string Text(HWND edit) {
    char buffer[300];
    GetWindowText(edit, buffer, sizeof buffer);
    return buffer;
  }
};

TEST_F(EditControl, TypingReplacesTheSelectionAndKeysEdit) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top, "hello");
  EXPECT_EQ(Text(edit), "hello");
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  DWORD a = 0, b = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 5u);
  headless::Type("127.0.0.2");
  headless::Key(VK_BACK);
  headless::Key(VK_HOME);
  headless::Key(VK_DELETE);
  headless::Key(VK_END);
  headless::Type("3");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "27.0.0.3");
  EXPECT_EQ(GetWindowTextLength(edit), 8);
}

TEST_F(EditControl, LimitRefusesCharactersAndCountsBeeps) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top, "");
  SendMessage(edit, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 3);
  SetFocus(edit);
  long beeps = headless::EditBeeps();
  headless::Type("abcd");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(headless::EditBeeps(), beeps + 1);
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), static_cast<LRESULT>(kEditDefaultLimit));
}

TEST_F(EditControl, PaintAsksTheParentForColoursAndDrawsText) {
  static HBRUSH fill;
  fill = CreateSolidBrush(RGB(0, 0, 200));
  HWND top = TopLevel(0, 0, 200, 50);
  SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == WM_CTLCOLOREDIT) {
                       SetTextColor(reinterpret_cast<HDC>(w), RGB(255, 255, 0));
                       return reinterpret_cast<LRESULT>(fill);
                     }
                     return window_tests::RecordingProc(h, m, w, l);
                   }));
  HWND edit = Edit(top, "WWW");
  ASSERT_TRUE(headless::RunUntilIdle());
  headless::Picture p = headless::Snapshot(top);
  int blue = 0, yellow = 0;
  for (int y = 10; y < 26; ++y)
    for (int x = 10; x < 130; ++x) {
      if (p.At(x, y) == 0x0000C8) ++blue;
      if (p.At(x, y) == 0xFFFF00) ++yellow;
    }
  EXPECT_GT(blue, 1000);
  EXPECT_GT(yellow, 10) << "text in the parent's colour";
  DestroyWindow(edit);
  DeleteObject(fill);
}

TEST_F(EditControl, SubclassSeesReturnAndMayDestroyTheFieldOnKillFocus) {
  HWND top = TopLevel(0, 0, 200, 50);
  static HWND edit;
  static WNDPROC previous;
  static int killFocus, returns;
  killFocus = returns = 0;
  edit = Edit(top, "x");
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
        if (m == WM_KEYDOWN && w == VK_RETURN) {
          ++returns;
          DestroyWindow(h);
          return 0;
        }
        if (m == WM_KILLFOCUS) ++killFocus;
        return CallWindowProc(previous, h, m, w, l);
      })));
  EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
  SetFocus(edit);
  headless::Key(VK_RETURN);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(killFocus, 1) << "destroying the focused field sends it WM_KILLFOCUS first";
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(EditControl, ClickPlacesTheCaretAndTakesTheFocus) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top, "abcdef");
  ASSERT_TRUE(headless::RunUntilIdle());
  headless::Click(11, 15);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(GetFocus(), edit);
  headless::Type("X");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "Xabcdef");
}

}  // namespace
