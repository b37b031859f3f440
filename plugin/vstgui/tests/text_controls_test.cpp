// CParamDisplay, CTextLabel and CTextEdit: drawing by pixels, the dirty rules of the
// setters, and the edit field's life from click to report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "edit_recorders.h"
#include "toolkit_test_support.h"
#include "vstgui/CParamDisplay.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/CTextLabel.h"
#include "win/edit.h"
#include "win/input.h"
#include "win/testing/clock.h"

using namespace toolkit_tests;

namespace {

constexpr CColor kBack{30, 30, 220, 255};
constexpr CColor kFrameLine{30, 200, 30, 255};
constexpr CColor kTextInk{250, 250, 250, 255};
constexpr CColor kShadow{240, 20, 20, 255};

// Right and bottom are exclusive, as in the controls' own rectangles: (10, 10, 90, 30) covers
// columns 10 to 89 and rows 10 to 29.
int countColour(const Surface& s, const CRect& r, CColor c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.is(x, y, c) ? 1 : 0;
  return n;
}

// Gives text that differs clearly from the two-decimal default: 0.5 becomes "half 1" instead of
// "0.50". The limit of 256 assumes that the display passes a buffer at least that large.
void half(float value, char* text) { std::snprintf(text, 256, "half %d", static_cast<int>(value * 2)); }

}  // namespace

// Four probe pixels tell the styles apart. The two 3D styles swap the colours of the left and
// right edges and leave the corner as paper. A transparent display still draws its text but
// neither background nor frame.
TEST(ParamDisplay, DrawsBackgroundFrameEdgesAndTextByStyle) {
  struct Case {
    const char* name;
    std::int32_t style;
    bool transparent;
    CColor corner;     // (10, 10): frame or left edge, or paper
    CColor leftEdge;   // (10, 20)
    CColor rightEdge;  // (89, 20)
    CColor inside;     // (12, 13): background
    bool text;
    bool shadow;
  } cases[] = {
      {"framed", 0, false, kFrameLine, kFrameLine, kFrameLine, kBack, true, false},
      {"no frame", kNoFrame, false, kPaper, kPaper, kBack, kBack, true, false},
      {"3D in", k3DIn, false, kPaper, kBack, kFrameLine, kBack, true, false},
      {"3D out", k3DOut, false, kPaper, kFrameLine, kBack, kBack, true, false},
      {"no text", kNoTextStyle, false, kFrameLine, kFrameLine, kFrameLine, kBack, false, false},
      {"shadow", kShadowText, false, kFrameLine, kFrameLine, kFrameLine, kBack, true, true},
      {"no draw", kNoDrawStyle, false, kPaper, kPaper, kPaper, kPaper, false, false},
      {"transparent", 0, true, kPaper, kPaper, kPaper, kPaper, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface(100, 40, kPaper);
    CDrawContext context(nullptr, surface.dc);
    CParamDisplay display(CRect(10, 10, 90, 30), nullptr, c.style);
    display.setBackColor(kBack);
    display.setFrameColor(kFrameLine);
    display.setFontColor(kTextInk);
    display.setShadowColor(kShadow);
    display.setTransparency(c.transparent);
    display.setValue(0.5f);
    display.draw(&context);
    // Drawing clears the flag for every case, even for the style that draws nothing; otherwise
    // such a display would ask to be redrawn at every update.
    EXPECT_FALSE(display.isDirty());
    EXPECT_TRUE(surface.is(10, 10, c.corner));
    EXPECT_TRUE(surface.is(10, 20, c.leftEdge));
    EXPECT_TRUE(surface.is(89, 20, c.rightEdge));
    EXPECT_TRUE(surface.is(12, 13, c.inside));
    const CRect area(10, 10, 90, 30);
    EXPECT_EQ(countColour(surface, area, kTextInk) > 0, c.text);
    EXPECT_EQ(countColour(surface, area, kShadow) > 0, c.shadow);
    // The strip above the display is 100 x 10 pixels, so all 1000 must still be paper.
    EXPECT_EQ(countColour(surface, CRect(0, 0, 100, 10), kPaper), 1000) << "nothing outside";
  }
}

TEST(ParamDisplay, TextComesFromTheConversionsOrTwoDecimals) {
  // The text's extent shows which text was drawn: "0.50" is narrower than "half 1".
  auto textWidth = [](CParamDisplay& display) {
    // Returns the rightmost column that holds text ink, or -1 if there is none. With left
    // alignment the text starts near column 0, so that column is close to the text's width; the
    // checks below allow 2 pixels for the difference.
    Surface surface(200, 30, kPaper);
    CDrawContext context(nullptr, surface.dc);
    display.setFontColor(kTextInk);
    display.setHoriAlign(kLeftText);
    display.draw(&context);
    int right = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x)
        if (surface.is(x, y, kTextInk)) right = std::max(right, x);
    return right;
  };
  CParamDisplay plain(CRect(0, 0, 200, 30), nullptr, kNoFrame);
  plain.setValue(0.5f);
  CParamDisplay converted(CRect(0, 0, 200, 30), nullptr, kNoFrame);
  converted.setValue(0.5f);
  converted.setStringConvert(half);

  Surface probeSurface(1, 1, kPaper);
  CDrawContext probe(nullptr, probeSurface.dc);
  // The displays are left with their default font, so the probe has to measure in that same font.
  probe.setFont(kFontNormal);
  const int plainWidth = textWidth(plain);
  const int convertedWidth = textWidth(converted);
  EXPECT_NEAR(plainWidth, probe.getStringWidth("0.50"), 2);
  EXPECT_NEAR(convertedWidth, probe.getStringWidth("half 1"), 2);
}

// The "same" cases also pin the defaults, since each sets a new display to the value it should
// already have: white font, black background, red shadow, normal font, centred text, style 0.
// Setting a conversion or the text transparency does not mark the display dirty, so a caller who
// changes these has to ask for the redraw.
TEST(ParamDisplay, SettersMarkDirtyOnlyOnChange) {
  CParamDisplay display(CRect(0, 0, 10, 10));
  EXPECT_TRUE(display.isDirty());
  EXPECT_FALSE(CParamDisplay(CRect(0, 0, 10, 10), nullptr, kNoDrawStyle).isDirty()) << "created clean";
  struct Case {
    const char* name;
    void (*apply)(CParamDisplay&);
    bool dirty;
  } cases[] = {
      {"same font colour", [](CParamDisplay& d) { d.setFontColor(kColorWhite); }, false},
      {"font colour, other alpha",
       [](CParamDisplay& d) {
         // Alpha differs by one and red, green and blue not at all, so the comparison must cover
         // all four components.
         d.setFontColor(CColor{255, 255, 255, 254});
       },
       true},
      {"same back colour", [](CParamDisplay& d) { d.setBackColor(kColorBlack); }, false},
      {"other frame colour", [](CParamDisplay& d) { d.setFrameColor(kColorGrey); }, true},
      {"same shadow colour", [](CParamDisplay& d) { d.setShadowColor(kColorRed); }, false},
      {"same font", [](CParamDisplay& d) { d.setFont(kFontNormal); }, false},
      {"other font", [](CParamDisplay& d) { d.setFont(kFontBig); }, true},
      {"same alignment", [](CParamDisplay& d) { d.setHoriAlign(kCenterText); }, false},
      {"other alignment", [](CParamDisplay& d) { d.setHoriAlign(kRightText); }, true},
      {"same style", [](CParamDisplay& d) { d.setStyle(0); }, false},
      {"other face", [](CParamDisplay& d) { d.setTxtFace(kBoldFace); }, true},
      {"conversion", [](CParamDisplay& d) { d.setStringConvert(half); }, false},
      {"text transparency", [](CParamDisplay& d) { d.setTextTransparency(false); }, false},
  };
  for (const Case& c : cases) {
    CParamDisplay d(CRect(0, 0, 10, 10));
    // A new display starts dirty, which would hide whether the setter marked it.
    d.setDirty(false);
    c.apply(d);
    EXPECT_EQ(d.isDirty(), c.dirty) << c.name;
  }
  EXPECT_TRUE(display.isTypeOf("CParamDisplay"));
  EXPECT_TRUE(display.isTypeOf("CControl"));
}

TEST(TextLabel, DrawsItsOwnCopyOfTheText) {
  char source[] = "label";
  CTextLabel label(CRect(0, 0, 60, 20), source, nullptr, kNoFrame);
  // Emptying the caller's buffer after construction would empty the label too if it had kept the
  // pointer.
  source[0] = 0;
  EXPECT_STREQ(label.getText(), "label");
  // Cleared so that the check after setText sees that call's effect alone. A caller who changes
  // the text has to mark the label dirty to see it.
  label.setDirty(false);
  label.setText("other");
  EXPECT_FALSE(label.isDirty()) << "no redraw is asked for";
  label.setFontColor(kTextInk);
  Surface surface(60, 20, kPaper);
  CDrawContext context(nullptr, surface.dc);
  label.draw(&context);
  EXPECT_GT(countColour(surface, CRect(0, 0, 60, 20), kTextInk), 0);
  // Null removes the text; getText then returns null as well, and draw has to cope with that.
  label.setText(nullptr);
  EXPECT_EQ(label.getText(), nullptr);
  Surface empty(60, 20, kPaper);
  CDrawContext emptyContext(nullptr, empty.dc);
  label.draw(&emptyContext);
  EXPECT_EQ(countColour(empty, CRect(0, 0, 60, 20), kTextInk), 0) << "background only";
  EXPECT_TRUE(label.isTypeOf("CTextLabel"));
  EXPECT_TRUE(label.isTypeOf("CParamDisplay"));
}

// The text may take 255 bytes, which with its terminator fills the 256-byte buffer that getText
// writes to. In the last case 254 + 2 = 256 bytes is one too many, and cutting at 255 would leave
// half a character, so 254 remain. Text stored as null reads back as an empty string.
TEST(TextEdit, StoredTextIsCutAt255BytesOnACharacterBoundary) {
  CTextEdit edit(CRect(0, 0, 10, 10), nullptr, 1, nullptr);
  char out[256];
  edit.getText(out);
  EXPECT_STREQ(out, "");
  edit.setDirty(false);
  edit.setText("");
  EXPECT_FALSE(edit.isDirty()) << "unchanged";
  edit.setText(std::string(300, 'a').c_str());
  EXPECT_TRUE(edit.isDirty());
  edit.getText(out);
  EXPECT_EQ(std::string(out), std::string(255, 'a'));
  // 254 ASCII bytes and a two-byte character: the character does not fit whole.
  edit.setText((std::string(254, 'b') + "\xC3\xA9").c_str());
  edit.getText(out);
  EXPECT_EQ(std::string(out), std::string(254, 'b'));
  // A null buffer must be accepted without a write.
  edit.getText(nullptr);
}

class TextEditInFrame : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    // Fixed here so that the double-click test does not depend on the default; its pauses of 1000
    // ms are well past 100.
    win::SetDoubleClickTime(100);
    frame = new CFrame(CRect(0, 0, 200, 120), host, &editor);
    // The offset makes container and frame coordinates differ: a control at (10, 10) in the
    // container appears at (30, 40) in the frame, so a field placed without the offset would be
    // noticed.
    container = new CViewContainer(CRect(20, 30, 180, 110), frame);
    frame->addView(container);
  }
  void TearDown() override {
    // Null when the test has already released the frame itself.
    if (frame) frame->forget();
    // Counted after the frame is gone and before the host goes, so a field left open would show as
    // a second window.
    EXPECT_EQ(win::headless::LiveWindows(), 1) << "only the host is left";
    HostWindowTest::TearDown();
  }
  // Tag 7 is what appears in the editor's log as "begin 7;" and "end 7;". The container takes the
  // control over, and the returned pointer is valid until the control is removed or the frame
  // goes.
  CTextEdit* addEdit(const CRect& rect, std::int32_t style = 0, const char* text = "old") {
    auto* edit = new CTextEdit(rect, &listener, 7, text, nullptr, style);
    container->addView(edit);
    return edit;
  }
  // Takes frame coordinates. A failed ASSERT leaves only this helper, so the calling test carries
  // on after it.
  void clickAt(int x, int y) {
    const win::POINT p = screenOf(frame, x, y);
    win::headless::Click(p.x, p.y);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }
  void key(int vk) {
    win::headless::Key(vk);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }
  void type(const std::string& text) {
    win::headless::Type(text);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  }

  RecordingEditor editor;
  RecordingListener listener;
  CFrame* frame = nullptr;
  CViewContainer* container = nullptr;
};

// The font keeps its height where the control has room and is otherwise cut to the control's
// height less 2: 15 - 2 = 13 leaves the 12 of the normal font alone, while 11 - 2 = 9 shrinks the
// very big one.
TEST_F(TextEditInFrame, FieldOpensOverTheControlWithItsFontAndLimit) {
  struct Case {
    CRect rect;
    std::int32_t font;
    std::int32_t align;
    win::DWORD editAlign;
    int fontHeight;
  } cases[] = {
      {CRect(10, 10, 110, 40), kFontBig, kLeftText, win::ES_LEFT, 14},
      {CRect(10, 10, 110, 25), kFontNormal, kRightText, win::ES_RIGHT, 12},    // 15 high: 13 is room enough
      {CRect(10, 10, 110, 21), kFontVeryBig, kCenterText, win::ES_CENTER, 9},  // 11 high: height - 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontHeight);
    CTextEdit* edit = addEdit(c.rect);
    edit->setFont(c.font);
    edit->setHoriAlign(c.align);
    // Two pixels inside the control's top left corner, with the container's offset of (20, 30)
    // added.
    clickAt(20 + c.rect.left + 2, 30 + c.rect.top + 2);
    win::HWND field = edit->getEditWindow();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(win::GetParent(field), frame->getSystemWindow());
    win::RECT r;
    win::GetWindowRect(field, &r);
    const win::POINT origin = screenOf(frame, 0, 0);
    EXPECT_EQ(r.left - origin.x, 20 + c.rect.left) << "moved by the container";
    EXPECT_EQ(r.top - origin.y, 30 + c.rect.top);
    EXPECT_EQ(r.right - r.left, c.rect.width());
    EXPECT_EQ(r.bottom - r.top, c.rect.height());
    // ES_LEFT is 0, so left alignment shows as neither of the other two bits being set.
    EXPECT_EQ(win::GetWindowLongPtr(field, win::GWL_STYLE) & (win::ES_CENTER | win::ES_RIGHT), c.editAlign);
    EXPECT_EQ(win::GetFocus(), field);
    win::LOGFONT font{};
    win::GetObject(reinterpret_cast<win::HGDIOBJ>(win::SendMessage(field, win::WM_GETFONT, 0, 0)), sizeof font, &font);
    // A negative lfHeight gives the character height rather than the cell height.
    EXPECT_EQ(font.lfHeight, -c.fontHeight);
    // The field's limit equals what the control can store, so nothing typed is cut when the edit
    // ends.
    EXPECT_EQ(win::SendMessage(field, win::EM_GETLIMITTEXT, 0, 0), 255);
    char shown[64];
    win::GetWindowText(field, shown, sizeof shown);
    EXPECT_STREQ(shown, "old");
    key(win::VK_RETURN);
    EXPECT_EQ(edit->getEditWindow(), nullptr);
    // The next case puts its control in the same place, and this one would otherwise still be
    // there to take the click.
    container->removeView(edit);
  }
}

// Return reports the edit once, changed or not, so that it can press a default button.
TEST_F(TextEditInFrame, ReturnReportsOnceChangedOrNot) {
  struct Case {
    const char* typed;  // replaces the selected text; empty types nothing
    const char* text;
    std::size_t reports;
  } cases[] = {
      {"127.0.0.2", "127.0.0.2", 1},
      {"", "old", 1},
      {"old", "old", 1},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CTextEdit* edit = addEdit(CRect(10, 10, 150, 30));
    // Listener and editor serve all the cases, so their records are emptied to count this edit
    // alone.
    listener.clear();
    editor.log.clear();
    clickAt(35, 45);
    ASSERT_NE(edit->getEditWindow(), nullptr);
    EXPECT_EQ(frame->getFocusView(), edit);
    // The field opens with its text selected, so typing replaces "old" instead of adding to it.
    if (*c.typed) type(c.typed);
    key(win::VK_RETURN);
    EXPECT_EQ(edit->getEditWindow(), nullptr);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(listener.controls.size(), c.reports);
    EXPECT_TRUE(edit->endedByReturn());
    EXPECT_EQ(editor.log, "begin 7;end 7;") << "one bracket per edit";
    char out[256];
    edit->getText(out);
    EXPECT_STREQ(out, c.text);
    container->removeView(edit);
  }
}

TEST_F(TextEditInFrame, ClickElsewhereClosesTheFieldAndShowsTheText) {
  CTextEdit* edit = addEdit(CRect(10, 10, 150, 30), kNoFrame);
  edit->setBackColor(kBack);
  edit->setFontColor(kTextInk);
  clickAt(35, 45);
  ASSERT_NE(edit->getEditWindow(), nullptr);
  // The field is painted in the control's colours, which the frame gives it.
  win::UpdateWindow(edit->getEditWindow());
  // The control spans x 30 to 169 and y 40 to 59 in the frame. The point (160, 49) is near its
  // right end, clear of the short centred text, so it shows the field's background.
  EXPECT_EQ(win::headless::PixelAt(frame->getSystemWindow(), 20 + 140, 30 + 19), MakeColorRef(kBack));
  type("new");
  // The container starts at (20, 30), so this point hits no view, and losing the focus has to end
  // the edit.
  clickAt(5, 5);  // on the frame itself
  EXPECT_EQ(edit->getEditWindow(), nullptr);
  EXPECT_EQ(listener.controls.size(), 1u);
  EXPECT_EQ(editor.log, "begin 7;end 7;");
  char out[256];
  edit->getText(out);
  EXPECT_STREQ(out, "new");
  // Closing the field leaves the control to be painted again, which happens at the frame's idle.
  frame->idle();
  const auto picture = win::headless::Snapshot(frame->getSystemWindow());
  int textPixels = 0;
  // The bounds are the control's rectangle moved by the container. 0xFAFAFA is the text ink, 250
  // in each channel, so the byte order does not matter.
  for (int y = 40; y < 60; ++y)
    for (int x = 30; x < 170; ++x) textPixels += picture.At(x, y) == 0xFAFAFAu ? 1 : 0;
  EXPECT_GT(textPixels, 0) << "the control draws the new text again";
}

// The first two clicks are 1000 ms apart, past the limit of 100, so each counts as a single one.
// The third follows the second with no clock advance between them and opens the field. The log has
// no "end" yet because the field is still open.
TEST_F(TextEditInFrame, DoubleClickStyleOpensOnlyOnTheSecondClick) {
  CTextEdit* edit = addEdit(CRect(10, 10, 150, 30), kDoubleClickStyle);
  win::headless::AdvanceClock(1000);
  clickAt(35, 45);
  EXPECT_EQ(edit->getEditWindow(), nullptr);
  win::headless::AdvanceClock(1000);
  clickAt(35, 45);
  EXPECT_EQ(edit->getEditWindow(), nullptr) << "too late for a double click";
  clickAt(35, 45);
  EXPECT_NE(edit->getEditWindow(), nullptr);
  EXPECT_EQ(editor.log, "begin 7;");
}

TEST_F(TextEditInFrame, TypingPastTheLimitIsRefused) {
  CTextEdit* edit = addEdit(CRect(10, 10, 150, 30), 0, "");
  clickAt(35, 45);
  // The counter is read before typing so that the check depends on the difference alone: 260
  // characters against a limit of 255 give 5 refusals.
  const long beeps = win::headless::EditBeeps();
  type(std::string(260, 'x'));
  EXPECT_EQ(win::headless::EditBeeps() - beeps, 5);
  key(win::VK_RETURN);
  char out[256];
  edit->getText(out);
  EXPECT_EQ(std::string(out), std::string(255, 'x'));
}

TEST_F(TextEditInFrame, ClosingTheEditorWhileEditingEndsTheEditOnce) {
  // Taken as a baseline; an unchanged count at the end means that no call named a window already
  // destroyed.
  const long badHandles = win::headless::BadWindowHandles();
  CTextEdit* edit = addEdit(CRect(10, 10, 150, 30));
  clickAt(35, 45);
  ASSERT_NE(edit->getEditWindow(), nullptr);
  type("abc");
  // Destroying the focused field sends it a focus loss while it closes.
  frame->setFocusView(nullptr);
  EXPECT_EQ(edit->getEditWindow(), nullptr);
  EXPECT_EQ(editor.log, "begin 7;end 7;");
  // The focus loss during closing could end the edit a second time, which would show here as a
  // second report and above as a second "end".
  EXPECT_EQ(listener.controls.size(), 1u);
  EXPECT_EQ(win::headless::BadWindowHandles(), badHandles);

  // Closed with the field open: the edit ends once and no dead window is named.
  editor.log.clear();
  clickAt(35, 45);
  ASSERT_NE(edit->getEditWindow(), nullptr);
  frame->forget();
  // Keeps TearDown from releasing the frame again. The control went with the frame, so what
  // follows reads the editor's log and not the edit pointer.
  frame = nullptr;
  EXPECT_EQ(editor.log, "begin 7;end 7;");
  EXPECT_EQ(win::headless::BadWindowHandles(), badHandles);
}
