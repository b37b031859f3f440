/*
 * Drives CtrlButton and CtrlButtonStyle through presses, values, drawing, images and forms, and
 * checks what a listener hears, who holds the capture and which pixels appear. Many tests call the
 * button's handlers directly and draw into an off-screen Surface; one sends scripted mouse input
 * through a RootWindow. The capture and the style registry outlive a single test, so the fixture's
 * teardown empties both. Styles are reference counted: a test builds one, hands it to the button
 * and then drops its own reference, after which the button keeps the style alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlLibrary.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/images.h"
#include "support/root_window.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kGreenPaper;
using ctrltest::Listener;

namespace {

class ButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    // A net for a capture left behind by a test. Locals of the test body are already destroyed
    // when this runs, so a test that ends with its stack button still held has to let go of the
    // capture itself.
    SetCaptureCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// A style with these flags, or none for -1.
CtrlStyle* StyleWith(std::int32_t flags) {
  // Any negative value gives no style. Zero is different: it makes a real style with no flag set,
  // which the cases below use for toggle mode.
  if (flags < 0) return nullptr;
  // The caller owns the returned reference and releases it once the button has taken the style.
  auto* style = new CtrlButtonStyle(nullptr, nullptr, nullptr, nullptr, static_cast<std::uint32_t>(flags));
  return style;
}

// Reduces the events to their type codes in order of arrival, so that a whole sequence can be
// compared with one expected list.
std::vector<std::int32_t> Types(const Listener& listener) {
  std::vector<std::int32_t> types;
  for (const auto& e : listener.events) types.push_back(e.type);
  return types;
}

// The activations among what the listener heard (the root also reports hover and focus).
std::vector<ctrltest::Seen> Activations(const Listener& listener) {
  std::vector<ctrltest::Seen> seen;
  for (const auto& e : listener.events)
    if (e.type == kEventActivated) seen.push_back(e);
  return seen;
}

// Plays each step string on a fresh button and notes the pressed state after every step. Without a
// style the button acts as a momentary one: "du" gives true, false and one event. With flags 0 it
// toggles: in "dudu" the first press turns it on, its release leaves it on and the second press
// turns it off, which gives true, true, false, false and two events.
TEST_F(ButtonTest, PressesAndReleasesFollowTheStylesMode) {
  // Steps: 'd' press at (5, 5), 'u' release inside, 'o' release outside, '2' double click.
  struct Case {
    const char* name;
    std::int32_t flags;
    const char* steps;
    std::vector<bool> pressed;  // after each step
    // Everything the listener heard, in order; an empty list demands that nothing at all was
    // reported.
    std::vector<std::int32_t> events;
  };
  const std::vector<Case> cases = {
      {"no style: released inside", -1, "du", {true, false}, {9}},
      {"no style: released outside", -1, "do", {true, false}, {}},
      {"momentary: released inside", kButtonMomentary, "du", {true, false}, {9}},
      {"momentary: released outside", kButtonMomentary, "do", {true, false}, {}},
      {"momentary reporting on press", kButtonMomentary | kButtonSendOnMouseDown, "du", {true, false}, {9}},
      {"toggle: every press reports", 0, "dudu", {true, true, false, false}, {9, 9}},
      {"toggle: a double click flips twice", 0, "du2u", {true, true, false, false}, {9, 9}},
      {"toggle reporting on press", kButtonSendOnMouseDown, "du", {true, true}, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlStyle* style = StyleWith(c.flags);
    Listener listener;
    CtrlButton button(style);
    if (style) style->Release();
    button.Create(1, {{0, 0}, {20, 10}}, nullptr, &listener);
    std::vector<bool> pressed;
    for (const char* step = c.steps; *step; ++step) {
      switch (*step) {
        case 'd':
          EXPECT_TRUE(button.OnLeftButtonDown({5, 5}, kModShift));
          // The press has to take the capture, because a release without it has no effect, as the
          // next test shows.
          EXPECT_EQ(GetCaptureCtrl(), &button);
          break;
        case 'u':
          EXPECT_TRUE(button.OnLeftButtonUp({5, 5}, 0));
          EXPECT_EQ(GetCaptureCtrl(), nullptr);
          break;
        case 'o':
          // The button is 20 wide, so x 25 is outside it. A momentary button still goes up here
          // but reports nothing.
          EXPECT_TRUE(button.OnLeftButtonUp({25, 5}, 0));
          break;
        case '2':
          // A double click takes the place of the second press of a quick pair. It must flip the
          // toggle again, so that "du2u" ends exactly like "dudu".
          EXPECT_TRUE(button.OnDoubleClick({5, 5}, kModShift));
          break;
      }
      pressed.push_back(button.IsPressed());
    }
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(Types(listener), c.events);
    // Cases with a release outside leave the list empty, and then there is no first event to
    // inspect.
    if (!listener.events.empty()) {
      EXPECT_EQ(listener.events[0].source, &button);
      EXPECT_EQ(listener.events[0].x, 5);
    }
    // The release passes modifiers 0, so this also proves that a release does not overwrite the
    // modifiers remembered from the press.
    EXPECT_EQ(button.GetLastPressModifiers(), static_cast<std::uint32_t>(kModShift));
  }
}

// This button was never pressed and so does not hold the capture. The handler still answers true,
// meaning that the call was taken, but no event follows from it.
TEST_F(ButtonTest, AReleaseThatIsNotTheCapturesChangesNothing) {
  Listener listener;
  CtrlButton button;
  button.Create(1, {{0, 0}, {20, 10}}, nullptr, &listener);
  EXPECT_TRUE(button.OnLeftButtonUp({5, 5}, 0));
  EXPECT_TRUE(listener.events.empty());
}

// Returning true lets the point through. For a width of 20 the limit is 10, so x 2 is refused and
// x 15 passes; x 10 itself counts as the right half.
bool RefuseLeftHalf(CtrlButton* button, const SPoint& point) { return point.x >= button->GetSize().width / 2; }

// The style's function is consulted by HitTest and again by OnLeftButtonDown. A refused press
// therefore returns false and leaves the state, the capture and the listener untouched even when
// the handler is called without a hit test before it.
TEST_F(ButtonTest, APressHitTestDecidesHitsAndMayRefuseAPress) {
  auto* style = new CtrlButtonStyle(nullptr, nullptr, nullptr, nullptr, 0);
  style->SetPressHitTest(&RefuseLeftHalf);
  Listener listener;
  CtrlButton button(style);
  style->Release();
  button.Create(1, {{0, 0}, {20, 10}}, nullptr, &listener);
  EXPECT_FALSE(button.HitTest({2, 2}));
  EXPECT_TRUE(button.HitTest({15, 2}));
  EXPECT_FALSE(button.OnLeftButtonDown({2, 2}, 0));
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  EXPECT_TRUE(listener.events.empty());
  EXPECT_TRUE(button.OnLeftButtonDown({15, 2}, 0));
  EXPECT_TRUE(button.IsPressed());
  // The accepted press took the capture and nothing released it. The button is a local that dies
  // before TearDown runs, so the capture has to be given up here.
  SetCaptureCtrl(nullptr);
}

// The up image's size wins over the given rectangle, so 10 by 10 becomes 91 by 20. A styled button
// without an image falls back to 32 by 32 when both sides are zero; one zero side is not enough,
// since 10 by 0 is kept. Without a style an empty rectangle stays empty.
TEST_F(ButtonTest, CreateTakesTheUpImagesSizeOrAFallbackForAnEmptyRectangle) {
  struct Case {
    const char* name;
    bool styled, image;
    SSize given, made;
  };
  const std::vector<Case> cases = {
      {"up image", true, true, {10, 10}, {91, 20}},
      {"no image, empty rectangle", true, false, {0, 0}, {32, 32}},
      {"no image, a size", true, false, {10, 0}, {10, 0}},
      {"no style", false, false, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VImage* up = c.image ? ctrltest::SolidImage(91, 20, false, 1, 2, 3, 255) : nullptr;
    CtrlButtonStyle* style = c.styled ? new CtrlButtonStyle(up) : nullptr;
    // The style holds the image from here on, so the test's own reference can go before the button
    // is even built.
    if (up) up->Release();
    CtrlButton button(style);
    if (style) style->Release();
    button.Create(3, {{4, 5}, c.given}, nullptr, nullptr);
    EXPECT_EQ(button.GetSize().width, c.made.width);
    EXPECT_EQ(button.GetSize().height, c.made.height);
    // Create replaces the size but keeps the given origin.
    EXPECT_EQ(button.GetPosition().x, 4);
  }
}

// The threshold for pressing is strict: 0.5 leaves the button up while 0.51 presses it. Reading
// back gives 1.0 or 0.0 rather than the number that was set, and the integer value stays 0 even
// for a pressed button.
TEST_F(ButtonTest, ValuesReadAndSetThePressedState) {
  struct Case {
    float set;
    bool pressed;
    const char* text;
  };
  const Case cases[] = {{0.5f, false, "false"}, {0.51f, true, "true"}, {1.0f, true, "true"}, {0.0f, false, "false"}};
  CtrlButton button;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // One button serves all rows, so they also cover setting a pressed button to pressed again and
    // bringing it back up.
    button.SetFloatValue(c.set);
    EXPECT_EQ(button.GetBoolValue(), c.pressed);
    EXPECT_FLOAT_EQ(button.GetFloatValue(), c.pressed ? 1.0f : 0.0f);
    EXPECT_STREQ(button.GetStringValue(), c.text);
    EXPECT_EQ(button.GetIntValue(), 0);
  }
  // A program releasing a held button ends its capture too; mouse tracking does not.
  button.OnLeftButtonDown({1, 1}, 0);
  ASSERT_EQ(GetCaptureCtrl(), &button);
  // The second argument marks a change that comes from mouse tracking. The capture has to survive
  // it, or a drag that leaves the button could not press it again on its return.
  button.SetPressed(false, true);
  EXPECT_EQ(GetCaptureCtrl(), &button);
  // Goes back to pressed with the capture still held, so that the SetBoolValue call below has
  // something to end.
  button.SetPressed(true, true);
  button.SetBoolValue(false);
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_STREQ(button.GetText().CString(), "");
  EXPECT_TRUE(button.SetText("Go"));
  EXPECT_STREQ(button.GetText().CString(), "Go");
}

// What a button drew: the colour at its centre, its frame corner and whether caption ink
// of `captionColour` lies inside.
struct Look {
  win::COLORREF centre, corner;
};

// Fill and caption trade colours with the state: an unpressed button fills with the off colour and
// writes in the on colour, a pressed one does the reverse. The styled rows use red for both border
// and on colour, so with the button down the frame cannot be told from the fill.
TEST_F(ButtonTest, TheDefaultLookIsAFrameAFillAndACaptionInTheOtherColour) {
  struct Case {
    const char* name;
    bool styled, pressed;
    VColour frame, fill, caption;
  };
  const std::vector<Case> cases = {
      {"no style, up", false, false, kBlack, kWhite, kBlack},
      {"no style, down", false, true, kBlack, kBlack, kWhite},
      {"style colours, up", true, false, kRed, kBlue, kRed},
      {"style colours, down", true, true, kRed, kRed, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlButtonStyle* style = nullptr;
    if (c.styled) {
      style = new CtrlButtonStyle();
      style->SetBorderColour(kRed);
      style->SetFillOnColour(kRed);
      style->SetFillOffColour(kBlue);
    }
    CtrlButton button(style);
    if (style) style->Release();
    button.SetFrame(0, 0, 60, 20);
    button.SetBoolValue(c.pressed);
    button.SetText("WWWW");
    // The surface is 10 pixels larger than the button each way and starts in a green that no row
    // uses, so that any drawing outside the frame shows.
    ctrltest::Surface surface(70, 30, kGreenPaper);
    button.DrawContent(surface.context);
    // A button of 60 by 20 covers pixels 0 to 59 across and 0 to 19 down. That makes (59, 19) the
    // last frame pixel and (60, 20) the first one beyond the corner.
    EXPECT_TRUE(surface.Is(0, 0, c.frame));
    EXPECT_TRUE(surface.Is(59, 19, c.frame));
    EXPECT_TRUE(surface.Is(60, 20, kGreenPaper)) << "nothing outside the button";
    EXPECT_TRUE(surface.Is(2, 2, c.fill));
    EXPECT_TRUE(surface.Is(57, 17, c.fill));
    // The scan keeps two pixels away from the border. In the first row frame and caption are both
    // black, and without that margin the frame would be counted as ink.
    int captionInk = 0;
    for (int y = 2; y < 18; ++y)
      for (int x = 2; x < 58; ++x) captionInk += surface.Is(x, y, c.caption) && !surface.Is(x, y, c.fill);
    EXPECT_GT(captionInk, 0);
  }
}

// The state picks the image in a fixed order: pressed takes the down image, otherwise a
// highlighted button takes the mouse-over image, and without that one it falls back to the up
// image. The highlight rows need kStyleHighlight, because a styled control without that flag
// ignores SetHighlighted.
TEST_F(ButtonTest, ImagesFollowTheStateAndTheFlagsMayHideTheButton) {
  VImage* up = ctrltest::SolidImage(8, 8, false, 255, 0, 0, 255);
  VImage* down = ctrltest::SolidImage(8, 8, false, 0, 0, 255, 255);
  VImage* over = ctrltest::SolidImage(8, 8, false, 255, 255, 0, 255);
  const VColour yellow(255, 255, 0, 255);
  struct Case {
    const char* name;
    bool withOver;
    std::uint32_t flags;
    bool pressed, highlighted, enabled;
    VColour centre;
  };
  const std::vector<Case> cases = {
      {"up", true, kButtonMomentary, false, false, true, kRed},
      {"down", true, kButtonMomentary, true, false, true, kBlue},
      {"mouse over", true, kButtonMomentary | std::uint32_t{kStyleHighlight}, false, true, true, yellow},
      {"mouse over without its image", false, kButtonMomentary | std::uint32_t{kStyleHighlight}, false, true, true,
       kRed},
      {"pressed wins over mouse over", true, kButtonMomentary | std::uint32_t{kStyleHighlight}, true, true, true,
       kBlue},
      {"disabled, drawn", true, kButtonMomentary, false, false, false, kRed},
      {"disabled, not drawn", true, kButtonNoDrawDisabled, false, false, false, kGreenPaper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three images are shared by all rows. Each style takes references of its own, and the
    // test gives up its references after the loop.
    auto* style = new CtrlButtonStyle(up, down, c.withOver ? over : nullptr, nullptr, c.flags);
    CtrlButton button(style);
    style->Release();
    // The empty rectangle takes its size from the up image, 8 by 8. So (4, 4) lies inside the
    // button and (9, 9) must still be paper.
    button.Create(1, {{0, 0}, {0, 0}}, nullptr, nullptr);
    button.SetBoolValue(c.pressed);
    button.SetHighlighted(c.highlighted);
    button.SetEnabled(c.enabled);
    ctrltest::Surface surface(12, 12, kGreenPaper);
    button.DrawContent(surface.context);
    EXPECT_TRUE(surface.Is(4, 4, c.centre));
    EXPECT_TRUE(surface.Is(9, 9, kGreenPaper));
  }
  up->Release();
  down->Release();
  over->Release();

  // No image for the state: noDefaultDrawing draws only the children, optNoGraphics not even them.
  for (const std::uint32_t flags :
       {std::uint32_t{kStyleNoDefaultDrawing}, std::uint32_t{kStyleNoDefaultDrawing} | kButtonNoGraphics}) {
    SCOPED_TRACE(flags);
    auto* style = new CtrlButtonStyle(nullptr, nullptr, nullptr, nullptr, flags);
    CtrlButton button(style);
    style->Release();
    button.SetFrame(0, 0, 10, 10);
    auto* child = new ctrltest::Probe("child");
    child->fill = &kRed;
    // The child covers pixels 2 to 4 each way, so (3, 3) shows whether the child was drawn while
    // (0, 0) shows whether the button drew its own frame.
    child->Create(1, {{2, 2}, {3, 3}}, &button, nullptr);
    child->Release();
    ctrltest::Surface surface(12, 12, kGreenPaper);
    button.DrawContent(surface.context);
    EXPECT_TRUE(surface.Is(0, 0, kGreenPaper)) << "no frame";
    EXPECT_TRUE(surface.Is(3, 3, (flags & kButtonNoGraphics) ? kGreenPaper : kRed));
  }
}

// Both states use the same image, so the caption's colour is all that changes: the on colour, red,
// while up and the off colour, blue, while pressed.
TEST_F(ButtonTest, ACaptionOverAnImageTakesTheStatesColour) {
  VImage* up = ctrltest::SolidImage(60, 20, false, 0, 128, 0, 255);
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed);
    auto* style = new CtrlButtonStyle(up, up, nullptr, nullptr, kButtonMomentary | kButtonCaptionOverImage);
    style->SetFillOnColour(kRed);
    style->SetFillOffColour(kBlue);
    CtrlButton button(style);
    style->Release();
    button.Create(1, {{0, 0}, {0, 0}}, nullptr, nullptr);
    button.SetText("WWW");
    button.SetBoolValue(pressed);
    ctrltest::Surface surface(60, 20, kWhite);
    button.DrawContent(surface.context);
    bool single = false;
    // The image covers the whole 60 by 20 surface, so ink has to be measured against green instead
    // of the white that the surface was created with.
    surface.paper = kGreenPaper;
    const ctrltest::Ink ink = surface.Inked(pressed ? kBlue : kRed, &single);
    EXPECT_TRUE(single);
    EXPECT_LT(ink.left, ink.right);
    // For centred ink the left and right ends add up to the width, for example 18 + 42 = 60. The
    // tolerance of 3 allows for rounding and uneven glyph edges.
    EXPECT_NEAR(ink.left + ink.right, 60, 3) << "centred";
  }
  up->Release();
}

// Covers the full path from window input through the root to the button. The button spans 20 to 80
// across and 20 to 40 down in the root, so (30, 25) is on it and (150, 80) is off it.
TEST_F(ButtonTest, ScriptedClicksReportOnceAndADragOffShowsTheButtonReleased) {
  ctrltest::RootWindow window(200, 100);
  Listener listener;
  auto* style = new CtrlButtonStyle();
  auto* button = new CtrlButton(style);
  style->Release();
  button->Create(7, {{20, 20}, {60, 20}}, window.root, &listener);
  button->SetText("OK");
  window.Repaint();
  EXPECT_EQ(window.Pixel(30, 25), win::RGB(255, 255, 255));

  window.Click(30, 25);
  const auto activations = Activations(listener);
  ASSERT_EQ(activations.size(), 1u);
  // Event points are relative to the button: 30 - 20 = 10 and 25 - 20 = 5.
  EXPECT_EQ(activations[0].x, 10);
  EXPECT_EQ(activations[0].y, 5);
  EXPECT_FALSE(button->IsPressed());

  // Drops the events of the click, so that the drag below is judged by its own reports.
  listener.events.clear();
  window.MoveAndSettle(30, 25);
  window.Press();
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(window.Pixel(30, 25), win::RGB(0, 0, 0)) << "drawn pressed";
  // The mouse button stays down throughout. Leaving merely shows the button released, and moving
  // back presses it again without a new press.
  window.MoveAndSettle(150, 80);
  EXPECT_FALSE(button->IsPressed()) << "off the button it shows released";
  EXPECT_EQ(window.Pixel(30, 25), win::RGB(255, 255, 255));
  window.MoveAndSettle(31, 26);
  EXPECT_TRUE(button->IsPressed());
  window.MoveAndSettle(150, 80);
  window.Release();
  EXPECT_TRUE(Activations(listener).empty()) << "released outside: nothing";
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  // The test kept its own reference to the end because it reads the button after every step; the
  // root holds another one as the parent.
  button->Release();
}

// Writes a style into a form, checks the text and reads it back into a new style. A flag is
// written even when false, whereas a colour equal to its default is left out, so the reader
// depends on a new style starting with the same defaults.
TEST_F(ButtonTest, StyleFormsKeepFlagsImagesAndColoursThatDifferFromTheDefaults) {
  const std::string path = ctrltest::TempPath("up.tga");
  // The form names the image by its path, so the image needs a real file that can be found again
  // when the form is read.
  VImage* up = ctrltest::SolidImageFile(path, 4, 3, 9, 9, 9);
  auto* style = new CtrlButtonStyle(up, nullptr, nullptr, nullptr, kButtonSendOnMouseDown | kButtonTransparent);
  up->Release();
  style->SetName("go");
  style->SetFillOffColour(kRed);
  const std::string written = ctrltest::WriteForm("go", style);
  EXPECT_NE(written.find("optMomentary=\"false\""), std::string::npos) << written;
  EXPECT_NE(written.find("optSendOnMouseDown=\"true\""), std::string::npos);
  EXPECT_EQ(written.find("colBorder"), std::string::npos) << "black is the default";
  EXPECT_NE(written.find("colFillOff"), std::string::npos);
  EXPECT_NE(written.find("imUp=\"" + path + "\""), std::string::npos);

  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, written));
  auto* read = new CtrlButtonStyle();
  ASSERT_TRUE(in.ReadObject("go", read));
  // Compares the whole flag word rather than single bits, so a flag that is set in a new style but
  // false in the form must have been cleared.
  EXPECT_EQ(read->GetFlags(), static_cast<std::uint32_t>(kButtonSendOnMouseDown | kButtonTransparent));
  ASSERT_NE(read->GetUpImage(), nullptr);
  EXPECT_EQ(read->GetUpImage()->GetWidth(), 4);
  EXPECT_EQ(read->GetFillOffColour().ToCOLORREF(), kRed.ToCOLORREF());
  // The form holds no border colour, so this black comes from the new style's own default.
  EXPECT_EQ(read->GetBorderColour().ToCOLORREF(), kBlack.ToCOLORREF());
  read->Release();
  style->Release();
}

TEST_F(ButtonTest, StylePropertiesNameTheImagesAndAnAbsentImageKeyDropsTheImage) {
  VImage* up = ctrltest::SolidImage(4, 4, false, 1, 1, 1, 255);
  up->SetName("up.tga");
  auto* style = new CtrlButtonStyle(up, up);
  up->Release();
  // The caller owns the returned dictionary and releases it after use.
  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  // The order is part of the check: the name and the flags that every style has come first, then
  // the button's flags, its images and its colours.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent", "optMomentary",
                                      "optSendOnMouseDown", "optTransparent", "optNoGraphics", "optNoDrawDisabled",
                                      "imUp", "imDown", "imMouseOver", "colBorder", "colFillOn", "colFillOff"}));
  properties->Release();

  VFoundation::VDictionary only;
  VString key;
  key.SetString("colFillOn");
  auto* blue = new VColour(kBlue);
  only.SetObjectForKey(blue, &key);
  blue->Release();
  // For images and flags SetProperties replaces the whole set and does not merge. A caller who
  // wants to change one colour has to pass the image and flag keys along, or they are lost.
  style->SetProperties(&only);
  EXPECT_EQ(style->GetUpImage(), nullptr);
  EXPECT_EQ(style->GetDownImage(), nullptr);
  EXPECT_EQ(style->GetFillOnColour().ToCOLORREF(), kBlue.ToCOLORREF());
  EXPECT_EQ(style->GetFlags(), 0u) << "flags absent from the dictionary are cleared";
  style->Release();
}

// Builds a panel with two children from form text, one with a rectangle and a caption and one with
// just a name.
TEST_F(ButtonTest, AButtonFormKeepsItsCaptionAndAnUnsetCaptionReadsEmpty) {
  const std::string text =
      "<form><object class='Ctrl' name='p'><object class='CtrlButton' name='b' rect='[x:1 y:2 w:30 h:10]' "
      "text='Play'/><object class='CtrlButton' name='c'/></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form"));
  Ctrl panel;
  ASSERT_TRUE(in.ReadObject("p", &panel));
  // The cast also proves that the form's class attribute made a real CtrlButton, and false limits
  // the search to direct children.
  auto* button = dynamic_cast<CtrlButton*>(panel.FindChildByName("b", false));
  ASSERT_NE(button, nullptr);
  EXPECT_STREQ(button->GetText().CString(), "Play");
  EXPECT_EQ(button->GetSize().width, 30);
  auto* other = dynamic_cast<CtrlButton*>(panel.FindChildByName("c", false));
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(other->GetText().CString(), "");
}

}  // namespace
