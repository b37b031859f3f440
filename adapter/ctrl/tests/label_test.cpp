/*
 * Covers the text label and its style: where and in which colour the text is painted, when a new
 * text causes a redraw, which events go out and how a style travels through forms and property
 * dictionaries. The painting tests look for inked pixels on a green surface and compare their
 * bounds with the label's frame, so they do not depend on the shape of the letters. Styles are
 * reference counted: the label keeps its own reference, and a test drops its own after handing the
 * style over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLabel.h"
#include "CtrlLabelStyle.h"
#include "CtrlLibrary.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kRed, ctrltest::kBlue, ctrltest::kGreenPaper;
using ctrltest::Listener;
using ctrltest::Probe;

namespace {

// A COLORREF holds red, green and blue but no alpha, so the alpha has to be compared separately.
bool Same(const VColour& a, const VColour& b) {
  return a.ToCOLORREF() == b.ToCOLORREF() && a.GetAlpha() == b.GetAlpha();
}

class LabelTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// The label starts its text at the upper left unless the style centres it. Highlighting takes two
// things, the flag in the style and the state of the label, and the highlighted case sets both.
// Its red is the style's default, since the constructor is given only the text colour. The first
// case shows that an unstyled label leaves ink even when no text was set.
TEST_F(LabelTest, DrawsItsTextInTheColourItsStyleAndStateChoose) {
  struct Case {
    const char* name;
    bool styled;
    std::uint32_t styleFlags;
    bool highlighted;
    const char* text;
    VColour colour;
    bool centred;
  };
  const std::vector<Case> cases = {
      {"no style and no text", false, 0, false, nullptr, kBlack, false},
      {"style colour", true, 0, false, "Ab", kBlue, false},
      {"highlighted", true, kStyleHighlight, true, "Ab", kRed, false},
      {"centred", true, kLabelCenteredText, false, "Ab", kBlue, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrltest::Surface surface(80, 30, kGreenPaper);
    CtrlLabelStyle* style = c.styled ? new CtrlLabelStyle(nullptr, kBlue) : nullptr;
    // SetFlag takes a small number and not the bit mask: 4 for centring and 1 for highlighting,
    // the places of those two keys in the property list checked further down. Any mask other than
    // the centring one ends up as 1, so a case with another flag needs its own number here.
    if (style && c.styleFlags) style->SetFlag(true, c.styleFlags == kLabelCenteredText ? 4 : 1);
    CtrlLabel label(style);
    if (style) style->Release();
    label.SetFrame(0, 0, 80, 30);
    if (c.text) label.SetText(c.text);
    if (c.highlighted) label.SetHighlighted(true);
    label.DrawContent(surface.context);
    bool single = false;
    const ctrltest::Ink ink = surface.Inked(c.colour, &single);
    EXPECT_TRUE(single);
    ASSERT_LT(ink.left, ink.right);
    if (c.centred) {
      // Left plus right is twice the middle of the ink, so 80 means centred in a width of 80, and
      // 30 does the same for the height. The tolerances leave room for uneven letters.
      EXPECT_NEAR(ink.left + ink.right, 80, 3);
      EXPECT_NEAR(ink.top + ink.bottom, 30, 4);
    } else {
      EXPECT_LE(ink.left, 1);
      EXPECT_LE(ink.top, 3);
    }
  }
}

TEST_F(LabelTest, TextStaysInsideTheLabelAndACentredLabelWithoutTextDrawsNothing) {
  ctrltest::Surface surface(80, 30, kGreenPaper);
  CtrlLabel label;
  // The label is 12 wide on a surface of 80, so text that ran over its edge would show up as ink.
  label.SetFrame(0, 0, 12, 30);
  label.SetText("a text far wider than its field");
  label.DrawContent(surface.context);
  bool single = false;
  EXPECT_LE(surface.Inked(kBlack, &single).right, 12);

  ctrltest::Surface empty(80, 30, kGreenPaper);
  auto* style = new CtrlLabelStyle();
  style->SetFlag(true, 4);
  CtrlLabel centred(style);
  style->Release();
  centred.SetFrame(0, 0, 80, 30);
  centred.DrawContent(empty.context);
  const ctrltest::Ink none = empty.Inked(kBlack, &single);
  // Bounds with left greater than right mean that no ink was found.
  EXPECT_GT(none.left, none.right);
}

TEST_F(LabelTest, SetTextRedrawsOnlyInATree) {
  CtrlLabel alone;
  EXPECT_STREQ(alone.GetText().CString(), "");
  EXPECT_TRUE(alone.SetText("one"));
  EXPECT_STREQ(alone.GetText().CString(), "one");
  Probe parent("parent");
  parent.SetFrame(0, 0, 100, 100);
  auto* label = new CtrlLabel();
  label->Create(1, {{5, 6}, {20, 10}}, &parent, nullptr);
  label->Release();
  // Creating the label may already have caused redraws, and only the one from SetText is to be
  // counted.
  parent.invalidations.clear();
  label->SetText("two");
  ASSERT_EQ(parent.invalidations.size(), 1u);
  // The area arrives in the parent's coordinates: it starts at the label's own x of 5, not at 0.
  EXPECT_EQ(parent.invalidations[0].origin.x, 5);
  EXPECT_EQ(parent.invalidations[0].size.width, 20);
}

TEST_F(LabelTest, PressAndReleaseReachTheListener) {
  Listener listener;
  CtrlLabel label;
  // Without a listener the press is still handled, but nothing is recorded. That is why two events
  // are expected after three calls.
  EXPECT_TRUE(label.OnLeftButtonDown({3, 4}, kModShift));
  label.SetListener(&listener);
  EXPECT_TRUE(label.OnLeftButtonDown({3, 4}, kModShift));
  EXPECT_TRUE(label.OnLeftButtonUp({8, 9}, kModControl));
  ASSERT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[0].type, kEventLeftButtonDown);
  EXPECT_EQ(listener.events[0].value, static_cast<std::int32_t>(kModShift));
  EXPECT_EQ(listener.events[0].x, 3);
  EXPECT_EQ(listener.events[0].y, 4);
  EXPECT_EQ(listener.events[1].type, kEventLeftButtonUp);
  EXPECT_EQ(listener.events[1].value, static_cast<std::int32_t>(kModControl));
  EXPECT_EQ(listener.events[1].x, 3) << "a release leaves the press point";
}

TEST_F(LabelTest, OnlyALabelStyleBecomesTheLabelsStyle) {
  auto* plain = new CtrlStyle();
  auto* labelStyle = new CtrlLabelStyle();
  CtrlLabel label;
  label.SetLabelStyle(labelStyle);
  EXPECT_EQ(label.GetStyle(), labelStyle);
  // A style of the wrong kind is not just ignored: it also removes the label style that was set
  // before.
  label.SetLabelStyle(plain);
  EXPECT_EQ(label.GetStyle(), nullptr);
  plain->Release();
  labelStyle->Release();
}

TEST_F(LabelTest, StyleFormsKeepColoursAndMissingOnesTakeTheDefaults) {
  struct Case {
    const char* name;
    std::string body;
    VColour text, highlight;
    bool centred;
  };
  const std::vector<Case> cases = {
      {"nothing given", "", kBlack, kRed, false},
      {"both colours and centred",
       " centeredText='yes'><object class='VColour' name='colText' red='0' green='0' blue='255' alpha='255'/>"
       "<object class='VColour' name='colTextHighlight' red='0' green='128' blue='0' alpha='255'/></object",
       kBlue, kGreenPaper, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty body turns into "/", which closes the tag at once. A body that is given brings its
    // attributes, the end of the start tag and a closing "</object" without its bracket, because
    // the shared ending adds the ">".
    const std::string text =
        "<form><object class='CtrlLabelStyle' name='s'" + (c.body.empty() ? std::string("/") : c.body) + "></form>";
    VFoundation::VXMLFile in;
    ASSERT_TRUE(in.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form"));
    // The style starts out green in both colours, so black and red in the first case can only come
    // from reading the form: missing colours are reset to the defaults and not kept.
    auto* style = new CtrlLabelStyle(nullptr, kGreenPaper, kGreenPaper);
    ASSERT_TRUE(in.ReadObject("s", style));
    EXPECT_TRUE(Same(style->GetTextColour(), c.text));
    EXPECT_TRUE(Same(style->GetHighlightColour(), c.highlight));
    EXPECT_EQ(style->HasFlag(kLabelCenteredText), c.centred);
    style->Release();
  }
}

TEST_F(LabelTest, StylePropertiesAddTheColoursAndTheCentringFlag) {
  auto* style = new CtrlLabelStyle(nullptr, kBlue);
  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  EXPECT_EQ(keys, (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent",
                                            "centeredText", "colText", "colTextHighlight"}));
  // The second style starts with default colours, so the blue text colour must have come through
  // the dictionary.
  auto* other = new CtrlLabelStyle();
  other->SetProperties(properties);
  EXPECT_TRUE(Same(other->GetTextColour(), kBlue));
  EXPECT_TRUE(Same(other->GetHighlightColour(), kRed));
  properties->Release();
  style->Release();
  other->Release();
}

TEST_F(LabelTest, ALabelFormKeepsItsText) {
  const std::string text =
      "<form><object class='Ctrl' name='p'><object class='CtrlLabel' name='l' text='Volume'/></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form"));
  Ctrl panel;
  ASSERT_TRUE(in.ReadObject("p", &panel));
  // The panel owns the label that the form created, so the pointer is borrowed and not released
  // here.
  auto* label = dynamic_cast<CtrlLabel*>(panel.FindChildByName("l", false));
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->GetText().CString(), "Volume");
}

}  // namespace
