/*
 * Checks a panel that fades in and out on timer ticks, its face growing from an anchor point, with
 * Close and Help buttons placed by a style. Some tests call OnTimer by hand and read the opacity
 * after each tick, while one runs the panel in a root window on a virtual clock. Drawing is judged
 * by the pixels on a surface or in the window. Show starts a fade in, and Hide or the Close button
 * a fade out; the panel stays enabled until the tick that ends the fade out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlHolographicPanel.h"
#include "CtrlHolographicPanelStyle.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VPoint.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/forms.h"
#include "support/images.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/message.h"
#include "win/testing/clock.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kNavyPaper;

namespace {

// The style registry outlives a single test, so it is cleared after each one to keep a style from
// reaching the next.
class HolographicPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

TEST_F(HolographicPanelTest, FadingInTakesFiveTicksAndFadingOutSix) {
  CtrlHolographicPanel panel;
  // The id 4 is also the timer id that the panel answers to; the tick with id 5 further down
  // changes nothing.
  panel.Create(4, {{0, 0}, {100, 80}}, nullptr, nullptr);
  EXPECT_FALSE(panel.IsEnabled());
  EXPECT_FALSE(panel.IsVisible());
  EXPECT_EQ(panel.GetDepth(), 0);
  panel.Show();
  EXPECT_TRUE(panel.IsEnabled());
  EXPECT_TRUE(panel.IsVisible());
  // Show takes the first step itself, so four ticks of 0.2 reach 1, and the fifth only finds the
  // fade complete and returns false.
  EXPECT_EQ(panel.GetOpacity(), 0.2f);
  const std::vector<float> in = {0.4f, 0.6f, 0.8f, 1.0f};
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_TRUE(panel.OnTimer(4)) << "tick " << i + 1;
    EXPECT_EQ(panel.GetOpacity(), in[i]) << "tick " << i + 1;
    EXPECT_EQ(panel.GetDepth(), 10);
  }
  EXPECT_EQ(panel.GetOpacity(), 1.0f) << "exactly 1 after the fourth tick";
  EXPECT_FALSE(panel.OnTimer(4)) << "the fifth ends the fade";
  EXPECT_EQ(panel.GetOpacity(), 1.0f);
  EXPECT_EQ(panel.GetHitRect().size.width, 100);
  EXPECT_FALSE(panel.OnTimer(5)) << "another id";
  EXPECT_EQ(panel.GetOpacity(), 1.0f);

  // Hide takes no step of its own. Five steps of 0.2 down from 1 leave a tiny float remainder, so
  // it takes a sixth tick to bring the opacity to exactly 0, disable the panel and empty its hit
  // rectangle.
  panel.Hide();
  for (int tick = 1; tick <= 5; ++tick) EXPECT_TRUE(panel.OnTimer(4)) << "tick " << tick;
  EXPECT_GT(panel.GetOpacity(), 0.0f) << "a small remainder after the fifth";
  EXPECT_LT(panel.GetOpacity(), 0.001f);
  EXPECT_TRUE(panel.IsEnabled()) << "enabled until the fade ends";
  EXPECT_FALSE(panel.OnTimer(4));
  EXPECT_EQ(panel.GetOpacity(), 0.0f);
  EXPECT_FALSE(panel.IsEnabled());
  EXPECT_EQ(panel.GetDepth(), 0);
  EXPECT_EQ(panel.GetHitRect().size.width, 0);
  EXPECT_FALSE(panel.HitTest({50, 40}));
  EXPECT_TRUE(panel.HitTest({0, 0})) << "the empty rectangle's corner, edges included";
}

TEST_F(HolographicPanelTest, ShownThroughTheRootItsChildrenAppearAtFullOpacity) {
  win::headless::UseVirtualClock(true);
  ctrltest::RootWindow window(200, 150);
  auto* style = new CtrlHolographicPanelStyle(nullptr, nullptr, {30, 40});
  auto* panel = new CtrlHolographicPanel(style);
  // The panel keeps the style, and the root then keeps the panel, so the test can drop its own
  // references at once and still use panel below.
  style->Release();
  panel->Create(9, {{10, 10}, {120, 100}}, window.root, nullptr);
  panel->Release();
  window.Repaint();
  EXPECT_NE(window.Pixel(10, 10), kBlack.ToCOLORREF()) << "a hidden panel draws nothing";
  panel->Show();
  ASSERT_TRUE(win::PumpUntil([&] { return panel->GetOpacity() == 1.0f; }, 2000));
  // Further time on the clock must not carry the opacity past 1.
  win::PumpMessages(300);
  EXPECT_EQ(panel->GetOpacity(), 1.0f);
  window.Repaint();
  EXPECT_EQ(window.Pixel(10, 10), kBlack.ToCOLORREF()) << "the face's frame";
  EXPECT_EQ(window.Pixel(60, 90), kWhite.ToCOLORREF());
  EXPECT_EQ(window.Pixel(10 + 30, 10 + 40), kBlack.ToCOLORREF()) << "the Close button at its location";
  // A click on Close fades the panel out.
  window.Click(10 + 35, 10 + 45);
  EXPECT_FALSE(panel->IsFadingIn());
  ASSERT_TRUE(win::PumpUntil([&] { return !panel->IsEnabled(); }, 2000));
  EXPECT_EQ(panel->GetOpacity(), 0.0f);
}

TEST_F(HolographicPanelTest, TheFaceGrowsFromTheAnchor) {
  VImage* face = ctrltest::SolidImage(200, 100, false, 255, 0, 0, 255);
  auto* style = new CtrlHolographicPanelStyle(face);
  face->Release();
  CtrlHolographicPanel panel(style);
  style->Release();
  panel.Create(4, {{0, 0}, {200, 100}}, nullptr, nullptr);
  panel.SetAnchor({40, 60});
  panel.Show();
  ASSERT_EQ(panel.GetOpacity(), 0.2f);
  ctrltest::Surface surface(210, 110, kNavyPaper);
  panel.DrawContent(surface.context);
  // At 0.2 the face is (32, 48) and 40 x 20, the image blended into it at 0.2.
  bool anyColour = false;
  // The edges are 40 - 0.2 * 40 = 32 and 60 - 0.2 * 60 = 48, and the size is 200 * 0.2 = 40 by 100
  // * 0.2 = 20. The tight box also shows that Close, at (0, 0), is not drawn during the fade.
  const ctrltest::Ink ink = surface.Inked(kNavyPaper, &anyColour);
  EXPECT_EQ(ink.left, 32);
  EXPECT_EQ(ink.top, 48);
  EXPECT_EQ(ink.right, 72);
  EXPECT_EQ(ink.bottom, 68);
  const win::COLORREF mixed = win::GetPixel(surface.dc, 50, 55);
  // Red is 255 * 0.2 = 51. The image has no blue, so 102 is the four fifths of the paper's blue
  // that remain.
  EXPECT_NEAR(static_cast<int>(win::GetRValue(mixed)), 51, 2);
  EXPECT_NEAR(static_cast<int>(win::GetBValue(mixed)), 102, 2);

  // Four ticks reach 1 and the fifth ends the fade. The new surface holds no ink from the small
  // face.
  for (int tick = 0; tick < 5; ++tick) panel.OnTimer(4);
  ctrltest::Surface full(210, 110, kNavyPaper);
  panel.DrawContent(full.context);
  EXPECT_EQ(panel.GetOpacity(), 1.0f);
  EXPECT_TRUE(full.Is(0, 50, VColour(255, 0, 0, 255)));
  EXPECT_TRUE(full.Is(0, 0, kBlack)) << "the children too: Close at (0, 0)";
  EXPECT_TRUE(full.Is(199, 99, VColour(255, 0, 0, 255)));
  EXPECT_TRUE(full.Is(200, 100, kNavyPaper));
}

TEST_F(HolographicPanelTest, ButtonsArePlacedByTheStyleAndItsFlags) {
  struct Case {
    const char* name;
    int styleKind;  // 0 none, 1 a style
    std::uint32_t flags;
    bool closeAtCreate, helpAtCreate, helpAfterLayout;
  };
  // kHoloNoCloseAtCreate holds back Close alone, and only until the first layout;
  // kHoloNoHelpButton keeps Help out for good. Without a style neither button is placed by Create,
  // and the layout adds just Close.
  const std::vector<Case> cases = {
      {"no style", 0, 0, false, false, false},
      {"a style", 1, 0, true, true, true},
      {"no help button", 1, kHoloNoHelpButton, true, false, false},
      {"no close at create", 1, kHoloNoCloseAtCreate, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlHolographicPanelStyle* style =
        c.styleKind ? new CtrlHolographicPanelStyle(nullptr, nullptr, {3, 4}, nullptr, {20, 0}, c.flags) : nullptr;
    auto* panel = new CtrlHolographicPanel(style);
    if (style) style->Release();
    panel->Create(1, {{0, 0}, {120, 90}}, nullptr, nullptr);
    // Both buttons exist before they are placed, so it is the parent, not a null check, that tells
    // whether the panel has taken one in.
    EXPECT_EQ(panel->GetCloseButton()->GetParent() == panel, c.closeAtCreate);
    EXPECT_EQ(panel->GetHelpButton()->GetParent() == panel, c.helpAtCreate);
    EXPECT_STREQ(panel->GetCloseButton()->GetName()->CString(), "Close");
    EXPECT_STREQ(panel->GetHelpButton()->GetName()->CString(), "Help");
    panel->UpdateLayout();
    EXPECT_EQ(panel->GetCloseButton()->GetParent(), panel) << "a layout always places Close";
    EXPECT_EQ(panel->GetCloseButton()->GetId(), 1);
    const SPoint close = panel->GetCloseButton()->GetPosition();
    // Without a style Close goes near the top right corner, at 120 - 15 = 105 across and 5 down.
    EXPECT_EQ(close.x, c.styleKind ? 3 : 120 - 15);
    EXPECT_EQ(close.y, c.styleKind ? 4 : 5);
    EXPECT_EQ(panel->GetHelpButton()->GetParent() == panel, c.helpAfterLayout);
    if (c.helpAfterLayout) {
      EXPECT_EQ(panel->GetHelpButton()->GetPosition().x, 20);
    }
    panel->Release();
  }
}

TEST_F(HolographicPanelTest, OnlyTheCloseButtonsActivationHidesThePanel) {
  CtrlHolographicPanel panel;
  panel.Create(1, {{0, 0}, {50, 50}}, nullptr, nullptr);
  panel.UpdateLayout();
  panel.Show();
  // Sender and kind both have to match: this event has the right kind from the wrong button, the
  // next the right button with the wrong kind, and the null event is ignored.
  panel.OnEvent(GetSharedEvent(panel.GetHelpButton(), kEventActivated, 0));
  EXPECT_TRUE(panel.IsFadingIn()) << "Help is left to the owner";
  panel.OnEvent(GetSharedEvent(panel.GetCloseButton(), kEventLeftButtonDown, 0));
  EXPECT_TRUE(panel.IsFadingIn());
  panel.OnEvent(nullptr);
  panel.OnEvent(GetSharedEvent(panel.GetCloseButton(), kEventActivated, 0));
  EXPECT_FALSE(panel.IsFadingIn());
  EXPECT_TRUE(panel.OnLeftButtonUp({1, 1}, 0)) << "enabled: taken";
  ctrltest::Surface surface(60, 60, kNavyPaper);
  // No tick has run since Show, so the panel is still at the start of its fade, yet the face
  // begins at (0, 0) instead of growing from the anchor.
  panel.DrawContent(surface.context);
  EXPECT_TRUE(surface.Is(0, 0, kBlack)) << "without a style always the white, framed face";
  EXPECT_TRUE(surface.Is(20, 20, kWhite));
}

TEST_F(HolographicPanelTest, FormsCarryTheAnchorAndTheStylesLocations) {
  const std::string text =
      "<form><object class='Ctrl' name='p'><object class='CtrlHolographicPanel' name='tip' "
      "rect='[x:1 y:2 w:90 h:60]'><object class='VPoint' name='anchorPoint' x='7' y='8'/></object></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  Ctrl parent;
  // Fills an existing parent; the panel is created from the class name in the form and then found
  // as a child by its name.
  ASSERT_TRUE(in.ReadObject("p", &parent));
  auto* panel = dynamic_cast<CtrlHolographicPanel*>(parent.FindChildByName("tip", false));
  ASSERT_NE(panel, nullptr);
  // Never shown, yet it has its full hit rectangle, unlike a panel whose fade out has ended.
  EXPECT_EQ(panel->GetHitRect().size.width, 90);

  auto* style = new CtrlHolographicPanelStyle(nullptr, nullptr, {5, 6}, nullptr, {30, 1}, kHoloNoHelpButton);
  style->SetName("tipStyle");
  // Written to text and read into a blank style further down, so the locations compared there must
  // have come through the form.
  const std::string written = ctrltest::WriteForm("tipStyle", style);
  EXPECT_NE(written.find("dismissButtonLocation"), std::string::npos) << written;
  EXPECT_EQ(written.find("NoHelpButton"), std::string::npos) << "the panel's flags are not written";
  VFoundation::VXMLFile styleIn;
  ASSERT_TRUE(ctrltest::OpenForm(styleIn, written));
  auto* read = new CtrlHolographicPanelStyle();
  ASSERT_TRUE(styleIn.ReadObject("tipStyle", read));
  EXPECT_EQ(read->GetDismissLocation().x, 5);
  EXPECT_EQ(read->GetDismissLocation().y, 6);
  EXPECT_EQ(read->GetHelpLocation().x, 30);
  read->Release();

  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  // The order of the keys counts in the comparison. NoHelpButton is among them although the
  // written form leaves it out.
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent", "NoHelpButton",
                                      "imBackground", "dismissButtonLocation", "helpButtonLocation"}));
  properties->Release();
  EXPECT_STREQ(style->GetFlagName(6), "SubClassFirst");
  EXPECT_STREQ(style->GetFlagName(5), "");
  style->Release();
}

}  // namespace
