/*
 * Tests a text box in two ways: as a control that stores, converts and paints text, and as the
 * owner of a native EDIT window that opens over it for typing. The second half scripts mouse and
 * keys through a root window, finds the edit through the keyboard focus, and compares the events
 * logged by the box's listener. Most in-place tests follow one path: Make builds the box, a click
 * opens the edit, some ending closes it, and Drop removes the box. An ending must destroy the
 * native window, settle the text and send at most one closing event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/edit.h"
#include "win/input.h"

using namespace VCtrl;
using ctrltest::EventLog;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kBlue, ctrltest::kYellow, ctrltest::kGreenPaper;
using ctrltest::RootWindow;

namespace {

class TextBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  // Boxes made without a style share one from the registry, so it is cleared to keep one test's
  // styles from reaching the next.
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// The buffer starts zeroed, so a null window or a failed call gives an empty string, which matches
// no class name.
std::string ClassOf(win::HWND window) {
  char name[32] = {};
  if (window) win::GetClassName(window, name, sizeof name);
  return name;
}

// Text beyond 255 characters is cut off by the buffer, so this suits short texts only.
std::string WindowText(win::HWND window) {
  char text[256] = {};
  win::GetWindowText(window, text, sizeof text);
  return text;
}

// Refuses every text that starts with "x".
class PickyBox : public CtrlTextBox {
 public:
  using CtrlTextBox::CtrlTextBox;
  // A null text is accepted, which also keeps the first character from being read through a null
  // pointer.
  bool AcceptText(const char* text) override { return !text || text[0] != 'x'; }
};

// The text area is in the box's own coordinates, so the box's position of (5, 5) does not show in
// it. With a style only the left side loses 2 pixels, 100 - 2 = 98, and without one both sides do,
// which leaves 96. The whole width is used only when no background and no default drawing are both
// set.
TEST_F(TextBoxTest, BoxesWithoutAStyleShareTheDefaultAndTextAreasFollowTheStyle) {
  auto* first = new CtrlTextBox();
  auto* second = new CtrlTextBox();
  ASSERT_NE(first->GetStyle(), nullptr);
  EXPECT_EQ(first->GetStyle(), second->GetStyle());
  auto* style = first->GetTextBoxStyle();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetBackgroundColour().ToCOLORREF(), kWhite.ToCOLORREF());
  EXPECT_EQ(style->GetBorderColour().ToCOLORREF(), kBlack.ToCOLORREF());
  EXPECT_EQ(style->GetFlags(), 0u);
  first->Release();
  second->Release();

  struct Case {
    const char* name;
    std::uint32_t flags;  // of a style of its own
    bool withoutStyle;
    SRect area;
  };
  const std::vector<Case> cases = {
      {"a style", 0, false, {{2, 0}, {98, 18}}},
      {"no style", 0, true, {{2, 0}, {96, 18}}},
      {"no background, no default drawing",
       kTextBoxNoBackground | std::uint32_t{kStyleNoDefaultDrawing},
       false,
       {{0, 0}, {100, 18}}},
      {"no background only", kTextBoxNoBackground, false, {{2, 0}, {98, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* own = new CtrlTextBoxStyle(kBlack, kBlack, kWhite, kBlack, nullptr, nullptr, nullptr, 0, c.flags);
    CtrlTextBox box(c.withoutStyle ? nullptr : own);
    // Passing null to the constructor still gives the shared default style. Only an explicit
    // SetStyle(nullptr) leaves the box without one.
    if (c.withoutStyle) box.SetStyle(nullptr);
    box.Create(1, {{5, 5}, {100, 18}}, nullptr, nullptr);
    const SRect area = box.GetTextArea();
    EXPECT_EQ(area.origin.x, c.area.origin.x);
    EXPECT_EQ(area.origin.y, c.area.origin.y);
    EXPECT_EQ(area.size.width, c.area.size.width);
    EXPECT_EQ(area.size.height, c.area.size.height);
    own->Release();
  }
}

// Reading a number skips leading blanks, takes a sign and stops at the first character that is no
// digit, so "12ab" gives 12 and "ab" gives 0. Values outside 32 bits stop at the nearest limit and
// do not wrap. The stored text stays as it was given.
TEST_F(TextBoxTest, TextsIntegersAndRefusedTexts) {
  CtrlTextBox box;
  box.SetIntText(-42);
  EXPECT_STREQ(box.GetText().CString(), "-42");
  EXPECT_EQ(box.GetIntValue(), -42);
  struct Case {
    const char* text;
    std::int32_t value;
  };
  for (const Case& c :
       {Case{"12ab", 12}, Case{"ab", 0}, Case{"  +7", 7}, Case{"", 0}, Case{"-2147483648", -2147483647 - 1},
        Case{"99999999999", 2147483647}, Case{"-99999999999x", -2147483647 - 1}}) {
    SCOPED_TRACE(c.text);
    VString text;
    text.SetString(c.text);
    box.SetStringValue(&text);
    EXPECT_STREQ(box.GetStringValue(), c.text);
    EXPECT_EQ(box.GetIntValue(), c.value);
  }
  PickyBox picky;
  EXPECT_TRUE(picky.SetText("fine"));
  // A refused text makes SetText return false and leaves the previous one in place.
  EXPECT_FALSE(picky.SetText("xenon"));
  EXPECT_STREQ(picky.GetText().CString(), "fine");
}

// Greying needs both the style flag and a disabled box, and it changes only the text: fill and
// frame keep their colours. Without a background the frame is missing too, so the corner shows
// paper.
TEST_F(TextBoxTest, TheBoxDrawsItsFaceAndTextInsideItsArea) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool withoutStyle;
    bool enabled;
    std::uint32_t fill;   // inside the frame, away from the text
    std::uint32_t frame;  // at the top-left corner
    std::uint32_t ink;    // the text's colour
  };
  const std::uint32_t paper = RootWindow::Rgb(kGreenPaper), white = 0xFFFFFF, black = 0, blue = 0x0000FF,
                      grey = 0x808080;
  const std::vector<Case> cases = {
      {"styled", 0, false, true, RootWindow::Rgb(kYellow), blue, blue},
      {"no style", 0, true, true, white, black, black},
      {"no background", kTextBoxNoBackground, false, true, paper, paper, blue},
      {"disabled, greyed", kTextBoxGreyOutDisabled, false, false, RootWindow::Rgb(kYellow), blue, grey},
      {"disabled, not greyed", 0, false, false, RootWindow::Rgb(kYellow), blue, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrltest::Surface surface(140, 40, kGreenPaper);
    auto* style = new CtrlTextBoxStyle(kBlue, kBlack, kYellow, kBlue, nullptr, nullptr, nullptr, 0, c.flags);
    CtrlTextBox box(style);
    if (c.withoutStyle) box.SetStyle(nullptr);
    box.Create(1, {{0, 0}, {100, 18}}, nullptr, nullptr);
    // At this length the text would run past the right edge, so the test also shows that it is
    // clipped.
    box.SetText("WWWWWWWWWWWWWWWWWWWWWWWW");  // longer than the box
    box.SetEnabled(c.enabled);
    box.DrawContent(surface.context);
    // A COLORREF keeps red in its lowest byte, while the expected values are written as 0xRRGGBB.
    // Red and blue are therefore swapped: pure blue is read as 0xFF0000 and returned as 0x0000FF.
    auto at = [&](int x, int y) {
      const win::COLORREF ref = win::GetPixel(surface.dc, x, y);
      return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    };
    EXPECT_EQ(at(0, 0), c.frame);
    EXPECT_EQ(at(50, 16), c.fill);
    int inked = 0, stray = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 140; ++x) {
        if (at(x, y) != c.ink) continue;
        if (x >= 4 && x < 100 && y >= 0 && y < 18) {
          // Pixels of the text's colour are counted from x 4, which leaves out the left edge of
          // the frame.
          ++inked;
        } else if (c.ink != c.frame) {
          // Where frame and text share a colour, a pixel out here may belong to the frame. Stray
          // ink is therefore counted only in the cases where the two differ.
          ++stray;
        }
      }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(stray, 0) << "text stays inside the text area";
    EXPECT_EQ(at(120, 30), paper) << "nothing outside the box";
    style->Release();
  }
}

TEST_F(TextBoxTest, ACentredTextSitsInTheMiddle) {
  ctrltest::Surface surface(100, 18, kGreenPaper);
  auto* style = new CtrlTextBoxStyle(kBlue, kBlack, kYellow, kBlue, nullptr, nullptr, nullptr, 0, kTextBoxCenteredText);
  CtrlTextBox box(style);
  box.Create(1, {{0, 0}, {100, 18}}, nullptr, nullptr);
  box.SetText("ii");
  box.DrawContent(surface.context);
  // Starting with left above right means that the assertion below fails when no ink is found. The
  // scan leaves out the border pixels, since the frame is blue like the text.
  int left = 100, right = -1;
  for (int y = 1; y < 17; ++y)
    for (int x = 1; x < 99; ++x)
      if (surface.Is(x, y, kBlue)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LE(left, right);
  // The tolerance of 3 pixels leaves room for glyph bearings and for rounding of the text width.
  EXPECT_NEAR((left + right) / 2.0, 50.0, 3.0);
  style->Release();
}

// A root window with one text box at (20, 30), 100 x 18.
class InPlaceEdit : public TextBoxTest {
 public:
  // May be called again after Drop, which is how tests loop over styles. Calling it twice without
  // Drop would lose the references held in style and box.
  void Make(std::uint32_t flags, const char* text = "old") {
    window.Pause();
    // The main window has the focus before an edit opens, so it is the window to which the root
    // must return afterwards.
    win::SetFocus(window.main);
    style = new CtrlTextBoxStyle(kBlack, kBlack, kWhite, kBlack, nullptr, nullptr, nullptr, 0, flags);
    box = new CtrlTextBox(style);
    box->Create(7, {{20, 30}, {100, 18}}, window.root, &log);
    box->SetText(text);
  }
  // Takes the box out of the tree and lets it and its style go.
  void Drop() {
    // The box may already be null when a listener or a test released it. Clearing both pointers at
    // the end makes a second Drop harmless, and TearDown always makes one.
    if (box) {
      window.root->RemoveChild(box);
      box->Release();
    }
    if (style) style->Release();
    box = nullptr;
    style = nullptr;
    // Cleared after the removal, so events sent while the box leaves are discarded as well. The
    // callback goes too, because it may refer to locals of a finished test.
    log.entries.clear();
    log.then = nullptr;
  }
  void TearDown() override {
    // Runs before the base class clears the style registry, while the root window is still alive
    // to give up its child.
    Drop();
    TextBoxTest::TearDown();
  }
  // The box does not hand out its native window, so the edit is recognised as the focused window
  // of class EDIT. A null result means that no edit has the focus, for example after it was
  // closed.
  win::HWND Edit() const {
    win::HWND focus = win::GetFocus();
    return ClassOf(focus) == "EDIT" ? focus : nullptr;
  }

  RootWindow window;
  CtrlTextBoxStyle* style = nullptr;
  CtrlTextBox* box = nullptr;
  EventLog log;
};

// When a single click opens the edit, the box sends no press event. On a double click the first
// press is reported as type 1, and type 3 follows only if the box does not turn the gesture into
// an edit. A disabled box neither opens nor reports.
TEST_F(InPlaceEdit, TheEditOpensOverTheBoxOnTheGestureItsStyleAsksFor) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool doubleClick;
    bool enabled;
    bool opens;
    std::vector<std::int32_t> events;
  };
  const std::vector<Case> cases = {
      {"single click edit", kTextBoxSingleClickEdit, false, true, true, {}},
      {"single click edit, disabled", kTextBoxSingleClickEdit, false, false, false, {}},
      {"press on a plain box", 0, false, true, false, {1}},
      {"double click, editable", kTextBoxEditable, true, true, true, {1}},
      {"double click, not editable", 0, true, true, false, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.flags);
    box->SetEnabled(c.enabled);
    if (c.doubleClick) {
      window.DoubleClick(30, 35);
    } else {
      window.Click(30, 35);
    }
    EXPECT_EQ(box->IsEditing(), c.opens);
    win::HWND edit = Edit();
    EXPECT_EQ(edit != nullptr, c.opens);
    std::vector<std::int32_t> events;
    // Releases are left out, because whether the box sees one depends on who holds the capture by
    // then.
    for (std::int32_t type : log.Types())
      if (type != kEventLeftButtonUp) events.push_back(type);
    EXPECT_EQ(events, c.events);
    if (edit) {
      win::RECT rect{};
      win::GetWindowRect(edit, &rect);
      const win::POINT corner = window.Screen(20, 31);
      EXPECT_EQ(rect.left, corner.x);
      EXPECT_EQ(rect.top, corner.y) << "one pixel below the box";
      EXPECT_EQ(rect.right - rect.left, 100);
      EXPECT_EQ(win::GetParent(edit), window.window);
      EXPECT_EQ(WindowText(edit), "old");
      // Asking for all keys keeps Enter, Tab and Escape from being used for dialog navigation, so
      // they reach the edit and can end it.
      EXPECT_EQ(win::SendMessage(edit, win::WM_GETDLGCODE, 0, 0), win::DLGC_WANTALLKEYS);
      EXPECT_EQ(win::SendMessage(edit, win::EM_GETLIMITTEXT, 0, 0), 40);
      if (c.doubleClick) {
        // The root gives up the capture after a double click, so here the click outside
        // ends the edit through the focus the root takes back.
        log.entries.clear();
        window.Pause();
        window.Click(200, 150);
        EXPECT_EQ(log.Types(), std::vector<std::int32_t>{kEventEditEndedWithoutCommit});
      } else {
        // After a single click the edit keeps the capture, so a press anywhere reaches it first
        // and can close it.
        EXPECT_EQ(win::GetCapture(), edit);
        box->EndEdit();
      }
      EXPECT_FALSE(win::IsWindow(edit));
      EXPECT_FALSE(box->IsEditing());
    }
    Drop();
  }
}

// Enter and Tab commit. Escape and losing the focus do not, unless the style asks for a commit on
// focus loss. A click outside also takes the focus away, so two reasons to end can meet, and the
// second must find the edit already finished.
TEST_F(InPlaceEdit, EveryEndingSendsExactlyOneEventAndCommitsOnlyWhenItShould) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::function<void(InPlaceEdit&)> end;
    const char* text;
    std::int32_t event;
  };
  const std::vector<Case> cases = {
      {"Enter", 0, [](InPlaceEdit& t) { t.window.Key(win::VK_RETURN, "\r"); }, "new", kEventActivated},
      {"Tab", 0, [](InPlaceEdit& t) { t.window.Key(win::VK_TAB, "\t"); }, "new", kEventActivated},
      {"Escape", 0, [](InPlaceEdit& t) { t.window.Key(win::VK_ESCAPE, "\x1b"); }, "old", kEventEditEndedWithoutCommit},
      {"click outside", 0, [](InPlaceEdit& t) { t.window.Click(200, 150); }, "old", kEventEditEndedWithoutCommit},
      {"click outside, commit on focus loss", kTextBoxCommitOnFocusLoss,
       [](InPlaceEdit& t) { t.window.Click(200, 150); }, "new", kEventActivated},
      {"focus loss", 0, [](InPlaceEdit& t) { win::SetFocus(t.window.main); }, "old", kEventEditEndedWithoutCommit},
      {"focus loss, commit on focus loss", kTextBoxCommitOnFocusLoss,
       [](InPlaceEdit& t) { win::SetFocus(t.window.main); }, "new", kEventActivated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(kTextBoxSingleClickEdit | c.flags);
    window.Click(30, 35);
    win::HWND edit = Edit();
    ASSERT_NE(edit, nullptr);
    window.Type("new");
    EXPECT_EQ(WindowText(edit), "new") << "typing replaced the selected text";
    // A press inside the edit only moves its caret.
    window.Pause();
    // The point lies within the edit, which has the capture and so must tell inside from outside
    // by itself.
    window.Click(25, 35);
    EXPECT_TRUE(win::IsWindow(edit));
    c.end(*this);
    EXPECT_FALSE(win::IsWindow(edit));
    EXPECT_FALSE(box->IsEditing());
    EXPECT_STREQ(box->GetText().CString(), c.text);
    // Opening by a single click sends nothing, so the one entry has to be the ending.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, c.event);
    EXPECT_EQ(log.entries[0].source, box);
    EXPECT_EQ(log.entries[0].value, 0);
    EXPECT_EQ(window.root->GetPreviousFocusWindow(), window.main) << "the root forwards keys there again";
    Drop();
  }
}

// The limit of 40 applies to typed characters. Text put in by the program may be longer and has to
// come through an edit whole.
TEST_F(InPlaceEdit, TypingStopsAtFortyCharactersButALongerTextSurvivesACommit) {
  Make(kTextBoxSingleClickEdit, "");
  window.Click(30, 35);
  window.Type(std::string(41, 'a').c_str());
  window.Key(win::VK_RETURN, "\r");
  EXPECT_EQ(box->GetText().Length(), 40);

  const std::string longText(120, 'b');
  box->SetText(longText.c_str());
  window.Click(30, 35);
  // Opening selects the whole text, so End first drops the selection. Otherwise the typed "c"
  // would replace all 120 characters. As it is, the text is already above 40 and the "c" is
  // rejected.
  window.Key(win::VK_END);
  window.Type("c");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_EQ(std::string(box->GetText().CString()), longText) << "the limit holds typing only";
  window.Click(30, 35);
  // These two bytes are one accented letter in UTF-8. They must come back unchanged, and not as
  // two separate characters.
  window.Type("\xC3\xA9");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_STREQ(box->GetText().CString(), "\xC3\xA9");
}

// A commit goes through the same check as SetText. The listener still hears kEventActivated, so
// that event means that the edit ended by a commit and not that the text changed.
TEST_F(InPlaceEdit, ARefusedTextStaysOldAlsoWhenTheEditCommits) {
  // Kept in a local and not in box, so Drop releases only the style and the test removes this
  // control itself.
  auto* picky = new PickyBox(nullptr);
  style = new CtrlTextBoxStyle(kBlack, kBlack, kWhite, kBlack, nullptr, nullptr, nullptr, 0, kTextBoxSingleClickEdit);
  picky->SetStyle(style);
  picky->Create(7, {{20, 30}, {100, 18}}, window.root, &log);
  picky->SetText("fine");
  window.Click(30, 35);
  window.Type("xenon");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_STREQ(picky->GetText().CString(), "fine");
  EXPECT_EQ(log.Types(), std::vector<std::int32_t>{kEventActivated});
  window.root->RemoveChild(picky);
  picky->Release();
}

TEST_F(InPlaceEdit, AListenerMayRemoveTheBoxOrEditItAgainFromTheTerminalEvent) {
  // Commit and remove: the box leaves the tree and its last reference goes while the
  // edit's own window procedure is still on the stack.
  Make(kTextBoxSingleClickEdit);
  // Counted before the edit opens. Equal counts at the end show that the native edit was destroyed
  // although its box went away in the middle of the ending.
  const long windows = win::headless::LiveWindows();
  log.then = [this](CtrlEvent* event) {
    if (event->type != kEventActivated) return;
    window.root->RemoveChild(box);
    box->Release();
    // Tells Drop that the reference is already gone.
    box = nullptr;
  };
  window.Click(30, 35);
  window.Type("gone");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(log.Types(), std::vector<std::int32_t>{kEventActivated});
  EXPECT_EQ(win::headless::LiveWindows(), windows);

  // Escape and edit again: a new edit opens from inside the old one's ending.
  Drop();
  Make(kTextBoxSingleClickEdit);
  // Only the first ending restarts the edit. The old edit must be fully detached before the event
  // is sent, or its remaining clean-up would close the new one.
  int again = 0;
  log.then = [this, &again](CtrlEvent* event) {
    if (event->type == kEventEditEndedWithoutCommit && again++ == 0) box->BeginEdit();
  };
  window.Click(30, 35);
  window.Key(win::VK_ESCAPE, "\x1b");
  ASSERT_NE(Edit(), nullptr);
  EXPECT_TRUE(box->IsEditing());
  window.Type("second");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_STREQ(box->GetText().CString(), "second");
  EXPECT_EQ(log.Types(), (std::vector<std::int32_t>{kEventEditEndedWithoutCommit, kEventActivated}));
}

// These endings come from the program and not from the user, so no event is sent and the typed
// text is thrown away. Sending one from a box that is being destroyed would hand the listener a
// dying source.
TEST_F(InPlaceEdit, DisablingReparentingOrDestroyingTheBoxEndsTheEditSilently) {
  struct Case {
    const char* name;
    std::function<void(InPlaceEdit&)> act;
  };
  const std::vector<Case> cases = {
      {"disabled", [](InPlaceEdit& t) { t.box->SetEnabled(false); }},
      {"re-parented", [](InPlaceEdit& t) { t.window.root->RemoveChild(t.box); }},
      {"destroyed",
       [](InPlaceEdit& t) {
         t.window.root->RemoveChild(t.box);
         t.box->Release();
         t.box = nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(kTextBoxSingleClickEdit);
    window.Click(30, 35);
    win::HWND edit = Edit();
    ASSERT_NE(edit, nullptr);
    window.Type("typed");
    c.act(*this);
    EXPECT_FALSE(win::IsWindow(edit));
    // The last case has already released the box, so only the native window and the log can be
    // checked there.
    if (box) {
      EXPECT_FALSE(box->IsEditing());
      EXPECT_STREQ(box->GetText().CString(), "old");
    }
    EXPECT_TRUE(log.entries.empty());
    Drop();
  }
}

// Closing the window takes the focus from the edit and destroys it, and detaching the root could
// end it again. The commit flag makes the loss of focus store the text, and only one event may
// come out of the whole sequence.
TEST_F(InPlaceEdit, ClosingTheWindowUnderAnOpenEditEndsItOnce) {
  Make(kTextBoxSingleClickEdit | kTextBoxCommitOnFocusLoss);
  window.Click(30, 35);
  win::HWND edit = Edit();
  ASSERT_NE(edit, nullptr);
  window.Type("last words");
  // With the user data at zero, a window procedure that reads it during the destruction finds
  // null.
  win::SetWindowLongPtr(window.window, win::GWLP_USERDATA, 0);
  win::DestroyWindow(window.main);
  window.root->AttachWindow(nullptr);  // as the frame leaves its root when its window is gone
  EXPECT_FALSE(win::IsWindow(edit));
  EXPECT_FALSE(box->IsEditing());
  EXPECT_EQ(log.Types(), std::vector<std::int32_t>{kEventActivated});
  EXPECT_STREQ(box->GetText().CString(), "last words");
}

TEST_F(InPlaceEdit, InsideTheEditTheMouseSelectsAndTheClipboardCarriesTextToTheNextEdit) {
  Make(kTextBoxSingleClickEdit, "abcdefgh");
  window.Click(30, 35);
  win::HWND edit = Edit();
  ASSERT_NE(edit, nullptr);
  // Drag from the left end of the text to past its right end, then copy and type over it.
  window.Pause();
  window.MoveTo(23, 38);
  // Press and release are sent separately, because a plain click would let go before the drag.
  win::headless::Press(win::headless::Button::Left);
  window.MoveTo(115, 38, 10);
  win::headless::Release(win::headless::Button::Left, 10);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_EQ(win::GetCapture(), edit) << "the edit keeps the capture it was given";
  // The control character 3 is what Ctrl+C sends to an edit. The "X" then replaces the selection,
  // and since it is the only text left, the drag must have selected all eight letters.
  window.Type(
      "\x03"
      "X");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_STREQ(box->GetText().CString(), "X");
  // The next edit pastes what was copied.
  window.Pause();
  window.Click(30, 35);
  // Control character 22 is Ctrl+V. The new edit opens with "X" selected, so the pasted text
  // replaces it. The copied text has outlived the edit window it came from.
  window.Type("\x16");
  window.Key(win::VK_RETURN, "\r");
  EXPECT_STREQ(box->GetText().CString(), "abcdefgh");
}

TEST_F(InPlaceEdit, TheOpenEditIsDrawnOverTheBox) {
  Make(kTextBoxSingleClickEdit, "");
  window.Click(30, 35);
  window.Type("WWW");
  const win::headless::Picture picture = window.Picture();
  // The field's border and its text lie inside the box's rectangle moved one pixel down.
  int ink = 0;
  // The box was made with an empty text, so black pixels in this area can only come from what was
  // typed.
  for (int y = 33; y < 46; ++y)
    for (int x = 23; x < 60; ++x)
      if (picture.At(x, y) == 0) ++ink;
  EXPECT_GT(ink, 10);
  // The box covers y 30 to 47 and the edit lies one pixel lower, so row 48 belongs to the edit
  // alone.
  EXPECT_EQ(picture.At(20, 48), 0x646464u) << "the field's frame at its bottom-left corner";
  window.Key(win::VK_ESCAPE, "\x1b");
}

TEST_F(TextBoxTest, StyleFormsAndPropertiesKeepFlagsAndColours) {
  const std::string text =
      "<form><object class='CtrlTextBoxStyle' name='s' optEditable='yes' centeredText='yes' "
      "optSingleClickEdit='yes'>"
      "<object class='VColour' name='colText' red='0' green='0' blue='255' alpha='255'/>"
      "<object class='VColour' name='colBackground' red='255' green='255' blue='0' alpha='255'/>"
      "</object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form"));
  auto* style = new CtrlTextBoxStyle();
  ASSERT_TRUE(in.ReadObject("s", style));
  EXPECT_EQ(style->GetFlags(), kTextBoxEditable | kTextBoxCenteredText | kTextBoxSingleClickEdit);
  EXPECT_EQ(style->GetTextColour().ToCOLORREF(), kBlue.ToCOLORREF());
  EXPECT_EQ(style->GetBackgroundColour().ToCOLORREF(), kYellow.ToCOLORREF());
  // The form names no border colour, so the default black must survive the reading.
  EXPECT_EQ(style->GetBorderColour().ToCOLORREF(), kBlack.ToCOLORREF());

  // The dictionary belongs to the caller and is released below. Its keys are compared in order, so
  // moving or renaming a property breaks this test.
  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  EXPECT_EQ(keys, (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent",
                                            "centeredText", "optEditable", "optNoBackground", "optGreyOutDisabled",
                                            "dragable", "optSingleClickEdit", "optNoDragSendValue", "imBackground",
                                            "colText", "colTextSelected", "colBackground", "colBorder"}));
  auto* other = new CtrlTextBoxStyle();
  // Copies the style through its dictionary alone, so a flag or colour missing on either side
  // shows up as a difference.
  other->SetProperties(properties);
  EXPECT_EQ(other->GetFlags(), style->GetFlags());
  EXPECT_EQ(other->GetTextColour().ToCOLORREF(), kBlue.ToCOLORREF());
  EXPECT_EQ(other->GetBackgroundColour().ToCOLORREF(), kYellow.ToCOLORREF());
  EXPECT_EQ(other->GetBackgroundImage(), nullptr);
  properties->Release();
  other->Release();

  // A form written with the style and a box reads back the same.
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/box_form.xml";
  {
    // The writing side has its own block, so the panel and its box are gone before the file is
    // read back.
    Ctrl panel;
    CtrlTextBox* box = new CtrlTextBox(style);
    box->SetName("box");
    box->Create(3, {{4, 5}, {60, 18}}, &panel, nullptr);
    // The panel keeps the box as its child, so the maker's reference can go before the form is
    // written.
    box->Release();
    VFoundation::VXMLFile out;
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "form"));
    ASSERT_TRUE(out.WriteObject("panel", &panel));
    ASSERT_TRUE(out.SaveAndClose());
  }
  style->SetName("boxStyle");
  Ctrl panel;
  VFoundation::VXMLFile back;
  ASSERT_TRUE(back.OpenForReading(path.c_str(), "form"));
  ASSERT_TRUE(back.ReadObject("panel", &panel));
  auto* box = dynamic_cast<CtrlTextBox*>(panel.FindChildByName("box", false));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetFrame().size.width, 60);
  // 60 - 2 = 58 is the width for a box with a style. A box that came back without one would give
  // 56, so this also shows that a style was restored.
  EXPECT_EQ(box->GetTextArea().size.width, 58);
  style->Release();
}

}  // namespace
