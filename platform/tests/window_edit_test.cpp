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
  // Each field lies at 10,10 and is 120 by 16. The pointer positions and the pixel loop in the
  // tests below depend on this and on the parent standing at 0,0.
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
  // From 0 to -1 selects the whole text, which EM_GETSEL then reports as 0 to 5 for "hello".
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
  // The beep count runs on across tests, so only its growth is compared.
  long beeps = headless::EditBeeps();
  headless::Type("abcd");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(headless::EditBeeps(), beeps + 1);
  // A limit of 0 does not mean an empty field: it brings the default limit back.
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), static_cast<LRESULT>(kEditDefaultLimit));
}

TEST_F(EditControl, PaintAsksTheParentForColoursAndDrawsText) {
  // Static because the window procedure below must be a plain function, and a lambda that captures
  // a local cannot become one.
  static HBRUSH fill;
  fill = CreateSolidBrush(RGB(0, 0, 200));
  HWND top = TopLevel(0, 0, 200, 50);
  // The plus turns the lambda into a function pointer, which the cast requires. The lambda answers
  // the colour request and passes everything else to the recording procedure.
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
  // Exactly the field's rectangle, 120 by 16 or 1920 pixels.
  for (int y = 10; y < 26; ++y)
    for (int x = 10; x < 130; ++x) {
      // Pixels read as red, green, blue: the brush's blue of 200 is C8 in hexadecimal. More than
      // half of the field must have that colour, while for the thin letters a few yellow pixels
      // are enough.
      if (p.At(x, y) == 0x0000C8) ++blue;
      if (p.At(x, y) == 0xFFFF00) ++yellow;
    }
  EXPECT_GT(blue, 1000);
  EXPECT_GT(yellow, 10) << "text in the parent's colour";
  // The field goes first, since painting it uses the brush.
  DestroyWindow(edit);
  DeleteObject(fill);
}

TEST_F(EditControl, SubclassSeesReturnAndMayDestroyTheFieldOnKillFocus) {
  HWND top = TopLevel(0, 0, 200, 50);
  // The subclass procedure cannot capture, so what it shares with the test is static. Statics
  // outlive a run, hence the counters are set to zero before use.
  static HWND edit;
  static WNDPROC previous;
  static int killFocus, returns;
  killFocus = returns = 0;
  edit = Edit(top, "x");
  // The call returns the procedure it replaces. The subclass passes on to that one whatever it
  // does not handle itself, so the field still works as an EDIT.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
        if (m == WM_KEYDOWN && w == VK_RETURN) {
          ++returns;
          // Destroys the field from inside its own message. The return that follows is needed,
          // because the previous procedure must not be called for a window that is gone.
          DestroyWindow(h);
          return 0;
        }
        // Counts and then falls through, so the field still handles its loss of focus.
        if (m == WM_KILLFOCUS) ++killFocus;
        return CallWindowProc(previous, h, m, w, l);
      })));
  // Shows that the subclass is in place before any key is sent.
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
  // One pixel inside the field's left edge, so the caret lands before the "a". The test never sets
  // the focus; the click has to.
  headless::Click(11, 15);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(GetFocus(), edit);
  headless::Type("X");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "Xabcdef");
}

TEST_F(EditControl, TheLimitCountsCharactersNotBytes) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top, "");
  SendMessage(edit, EM_LIMITTEXT, 3, 0);
  SetFocus(edit);
  long beeps = headless::EditBeeps();
  // These fill a limit of 3 exactly. Counted in bytes, the second character would already be too
  // much. The "x" that follows is the only refusal and gives the only beep.
  headless::Type("\xC3\xA9\xC3\xBC\xE2\x82\xAC");  // three characters in seven bytes
  headless::Type("x");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "\xC3\xA9\xC3\xBC\xE2\x82\xAC");
  EXPECT_EQ(headless::EditBeeps(), beeps + 1);
}

TEST_F(EditControl, DraggingWithTheButtonHeldSelectsAndTheReleaseGivesTheCaptureBack) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top, "abcdefgh");
  ASSERT_TRUE(headless::RunUntilIdle());
  // The press near the left edge fixes the start of the selection at 0, and the moves carry its
  // other end to the field's last column, behind the last letter.
  headless::MoveTo(11, 15);
  headless::Press(headless::Button::Left);
  headless::MoveTo(60, 15, 10);
  headless::MoveTo(129, 15, 10);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(GetCapture(), edit) << "the field follows the pointer outside itself";
  headless::Release(headless::Button::Left);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(GetCapture(), nullptr);
  // Set to 9, which is no position in a text of eight, so the checks prove that the message wrote
  // both values.
  DWORD a = 9, b = 9;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 8u);
  headless::Type("X");
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(Text(edit), "X");
  // Moving without the button selects nothing more.
  headless::MoveTo(11, 15);
  ASSERT_TRUE(headless::RunUntilIdle());
  // After typing "X" the caret stands behind it at 1, and the move with the button up must leave
  // it there.
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 1u);
}

TEST_F(EditControl, AFieldGivenTheCaptureKeepsItAfterAPressInside) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top, "abc");
  SetFocus(edit);
  // This capture is taken by the test and not by a press. The click's release may give back only
  // what the press itself took, so the field must still hold it.
  SetCapture(edit);
  headless::Click(20, 15);
  ASSERT_TRUE(headless::RunUntilIdle());
  EXPECT_EQ(GetCapture(), edit);
  ReleaseCapture();
}

TEST_F(EditControl, CutCopyAndPasteGoThroughTheSharedClipboard) {
  HWND top = TopLevel(0, 0, 300, 80);
  HWND from = Edit(top, "first line");
  HWND to = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 40, 120, 16, top, nullptr,
                           nullptr, nullptr);
  struct Step {
    HWND field;
    WPARAM selStart;
    LPARAM selEnd;
    const char* typed;  // control characters as typed with Control held
    const char* fromText;
    const char* toText;
  };
  // The rows run in order on the same two fields, and each builds on the texts and the clipboard
  // left before it. Row three puts " line" on the clipboard, which row four pastes over the
  // selected "firstfirst".
  const Step steps[] = {
      {from, 0, 5, "\x03", "first line", ""},              // copy "first"
      {to, 0, 0, "\x16\x16", "first line", "firstfirst"},  // paste twice
      {from, 5, -1, "\x18", "first", "firstfirst"},        // cut " line"
      {to, 0, -1, "\x16", "first", " line"},               // paste over the selection
      {to, 0, 0, "\x01x", "first", "x"},                   // select all, then type over it
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    SetFocus(step.field);
    SendMessage(step.field, EM_SETSEL, step.selStart, step.selEnd);
    headless::Type(step.typed);
    ASSERT_TRUE(headless::RunUntilIdle());
    EXPECT_EQ(Text(from), step.fromText);
    EXPECT_EQ(Text(to), step.toText);
  }
  // A paste stops at the limit and at a line break.
  SendMessage(to, EM_LIMITTEXT, 4, 0);
  SendMessage(to, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  SendMessage(from, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab\ncd"));
  SendMessage(from, EM_SETSEL, 0, -1);
  SendMessage(from, WM_COPY, 0, 0);
  SendMessage(to, WM_PASTE, 0, 0);
  SendMessage(to, WM_PASTE, 0, 0);
  SendMessage(to, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(to), "abab");
  // A read-only field copies but neither cuts nor pastes.
  SetWindowLongPtr(to, GWL_STYLE, GetWindowLongPtr(to, GWL_STYLE) | ES_READONLY);
  // Everything is selected, so a cut or a paste that took effect would change the text.
  SendMessage(to, EM_SETSEL, 0, -1);
  SendMessage(to, WM_CUT, 0, 0);
  SendMessage(to, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(to), "abab");
}

TEST_F(EditControl, ASelectionInsideACharacterSnapsToItsStart) {
  HWND top = TopLevel(0, 0, 200, 50);
  HWND edit = Edit(top,
                   "\xC3\xA9\xE2\x82\xAC"
                   "x");  // two bytes, three bytes, one
  struct Case {
    LPARAM start, end;
    DWORD selStart, selEnd;
    const char* after;  // once "y" replaces the selection
  };
  // Positions are byte offsets: the first character covers 0 and 1, the second 2 to 4, and "x" is
  // at 5. In the first row 1 falls back to 0 and 4 to 2, so "y" replaces the first character only.
  // Position 6 is the end of the text and stays as it is.
  const Case cases[] = {
      {1, 4, 0, 2,
       "y\xE2\x82\xAC"
       "x"},
      {3, 6, 2, 6, "\xC3\xA9y"},
      {4, 4, 2, 2,
       "\xC3\xA9y\xE2\x82\xAC"
       "x"},
  };
  SetFocus(edit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    // Typing "y" changed the text in the case before, so each case starts from the full text
    // again.
    SetWindowText(edit,
                  "\xC3\xA9\xE2\x82\xAC"
                  "x");
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    DWORD a = 9, b = 9;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, c.selStart);
    EXPECT_EQ(b, c.selEnd);
    headless::Type("y");
    ASSERT_TRUE(headless::RunUntilIdle());
    EXPECT_EQ(Text(edit), c.after);
  }
}

}  // namespace
