/*
 * Draws panels, tab panels and tool bars onto off-screen surfaces or into a root window and checks
 * single pixels, along with the resulting events, ids, frames and parents. Styles, images, pages
 * and child controls are reference counted: a test hands one over, releases its own reference and
 * then relies on the holder to keep it alive. Controls get their frame from SetFrame or Create
 * before they are drawn, and surfaces start as coloured paper, so an untouched pixel can be told
 * from a painted one. Style tests also send colours through a written form and a property
 * dictionary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlButton.h"
#include "CtrlLibrary.h"
#include "CtrlPanel.h"
#include "CtrlPanelStyle.h"
#include "CtrlRoot.h"
#include "CtrlSliderStyle.h"
#include "CtrlTabPanel.h"
#include "CtrlTabPanelStyle.h"
#include "CtrlToolBar.h"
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
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kYellow, ctrltest::kNavyPaper;

namespace {

const VColour kLightGrey(200, 200, 200, 255);
const VColour kGreen(0, 128, 0, 255);

// SetUp runs before each test, so both libraries must accept being initialised repeatedly in one
// process. The style registry is shared in the same way, and emptying it keeps one test's styles
// out of the next.
class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// The background is drawn first, then the children. The 60 x 40 panel ends at pixel (59, 39); (5,
// 30) is inside the border and clear of the child, which covers x 20 to 29 and y 10 to 19.
TEST_F(PanelTest, APanelPaintsItsStyleBehindItsChildren) {
  struct Case {
    const char* name;
    int styleKind;  // 0 none, 1 panel style, 2 panel style with an image, 3 slider style
    std::uint32_t flags;
    VColour corner, inside;
  };
  // The panel style: border red, fill grey. The slider style: border blue, slider yellow.
  const std::vector<Case> cases = {
      {"no style: a black frame", 0, 0, kBlack, kNavyPaper},
      {"panel style: fill and border", 1, 0, kRed, kLightGrey},
      {"panel style without default drawing", 1, kStyleNoDefaultDrawing, kNavyPaper, kNavyPaper},
      {"panel style with an image", 2, 0, kGreen, kGreen},
      {"an image even without default drawing", 2, kStyleNoDefaultDrawing, kGreen, kGreen},
      {"another style that leads with colours", 3, 0, kBlue, kYellow},
  };
  // As large as the panel, so when drawn it hides border and fill alike and both sample points
  // turn green. The cases share it, so it is released only after the loop.
  VImage* image = ctrltest::SolidImage(60, 40, false, 0, 128, 0, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlStyle* style = nullptr;
    if (c.styleKind == 1 || c.styleKind == 2) {
      auto* panelStyle = new CtrlPanelStyle(c.styleKind == 2 ? image : nullptr, c.flags);
      panelStyle->SetBorderColour(kRed);
      panelStyle->SetFillColour(kLightGrey);
      style = panelStyle;
    }
    if (c.styleKind == 3) style = new CtrlSliderStyle(kBlue, kYellow, c.flags);
    CtrlPanel panel(style);
    // The panel must hold its own reference by now, or the style would be gone before DrawContent
    // uses it.
    if (style) style->Release();
    panel.SetFrame(0, 0, 60, 40);
    auto* child = new ctrltest::Probe("child");
    child->fill = &kWhite;
    child->Create(1, {{20, 10}, {10, 10}}, &panel, nullptr);
    child->Release();
    ctrltest::Surface surface(70, 50, kNavyPaper);
    panel.DrawContent(surface.context);
    EXPECT_TRUE(surface.Is(0, 0, c.corner));
    EXPECT_TRUE(surface.Is(59, 39, c.corner));
    EXPECT_TRUE(surface.Is(5, 30, c.inside));
    EXPECT_TRUE(surface.Is(25, 15, kWhite)) << "the child is drawn over the background";
    EXPECT_TRUE(surface.Is(60, 40, kNavyPaper)) << "nothing outside the panel";
  }
  image->Release();
}

// A handler's return value says whether the panel takes the input, which is separate from
// reporting it: releases and moves are taken without an event, and a double click is neither taken
// nor reported. The modifier keys travel as the event's value.
TEST_F(PanelTest, APanelReportsPressesAndTakesMouseInput) {
  ctrltest::Listener listener;
  CtrlPanel panel;
  panel.Create(7, {{0, 0}, {50, 50}}, nullptr, &listener);
  EXPECT_TRUE(panel.OnLeftButtonDown({3, 4}, kModShift));
  EXPECT_TRUE(panel.OnRightButtonDown({5, 6}, kModControl));
  EXPECT_TRUE(panel.OnLeftButtonUp({3, 4}, 0));
  EXPECT_TRUE(panel.OnRightButtonUp({3, 4}, 0));
  EXPECT_TRUE(panel.OnMouseMove({3, 4}, 0));
  EXPECT_FALSE(panel.OnDoubleClick({3, 4}, 0));
  ASSERT_EQ(listener.events.size(), 2u) << "releases are not reported";
  EXPECT_EQ(listener.events[0].type, kEventLeftButtonDown);
  EXPECT_EQ(listener.events[0].value, static_cast<std::int32_t>(kModShift));
  EXPECT_EQ(listener.events[0].x, 3);
  EXPECT_EQ(listener.events[0].y, 4);
  EXPECT_EQ(listener.events[0].source, &panel);
  EXPECT_EQ(listener.events[1].type, kEventRightButtonDown);
  EXPECT_EQ(listener.events[1].value, static_cast<std::int32_t>(kModControl));
  EXPECT_STREQ(panel.GetStringValue(), "");
  CtrlPanel silent;
  EXPECT_TRUE(silent.OnLeftButtonDown({1, 1}, 0)) << "taken without a listener too";
}

// Each style goes out to a form and comes back into a fresh one. A colour equal to the default is
// left out, so the new style's own default has to supply it: with a red border and white fill only
// colBorder is written, yet white is read back.
TEST_F(PanelTest, APanelStyleFormWritesOnlyTheColoursThatDifferFromTheDefaults) {
  struct Case {
    const char* name;
    VColour border, fill;
    bool writesBorder, writesFill;
  };
  const std::vector<Case> cases = {
      {"defaults", kBlack, kWhite, false, false},
      {"light grey fill", kBlack, kLightGrey, false, true},
      {"red border", kRed, kWhite, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlPanelStyle();
    style->SetName("card");
    style->SetBorderColour(c.border);
    style->SetFillColour(c.fill);
    const std::string written = ctrltest::WriteForm("card", style);
    EXPECT_EQ(written.find("colBorder") != std::string::npos, c.writesBorder) << written;
    EXPECT_EQ(written.find("colFill") != std::string::npos, c.writesFill) << written;
    VFoundation::VXMLFile in;
    ASSERT_TRUE(ctrltest::OpenForm(in, written));
    auto* read = new CtrlPanelStyle();
    ASSERT_TRUE(in.ReadObject("card", read));
    EXPECT_EQ(read->GetBorderColour().ToCOLORREF(), c.border.ToCOLORREF());
    EXPECT_EQ(read->GetFillColour().ToCOLORREF(), c.fill.ToCOLORREF());
    read->Release();
    style->Release();
  }
}

// The dictionary gives the background image as its file path, at index 4 in the key order listed.
// In the other direction, absent keys leave their values alone: setting colFill by itself turns
// the fill red while the border stays black and the image stays in place.
TEST_F(PanelTest, PanelStylePropertiesNameTheImageAndTakeColoursThatArePresent) {
  const std::string path = ctrltest::TempPath("panel.tga");
  VImage* image = ctrltest::SolidImageFile(path, 5, 4, 1, 2, 3);
  auto* style = new CtrlPanelStyle(image);
  image->Release();
  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  EXPECT_EQ(keys, (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent",
                                            "imBackground", "colBorder", "colFill"}));
  auto* name = dynamic_cast<VString*>(properties->ObjectAtIndex(4));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->CString(), path.c_str());
  properties->Release();

  VFoundation::VDictionary only;
  VString key;
  key.SetString("colFill");
  auto* red = new VColour(kRed);
  only.SetObjectForKey(red, &key);
  red->Release();
  style->SetProperties(&only);
  EXPECT_EQ(style->GetFillColour().ToCOLORREF(), kRed.ToCOLORREF());
  EXPECT_EQ(style->GetBorderColour().ToCOLORREF(), kBlack.ToCOLORREF());
  ASSERT_NE(style->GetBackgroundImage(), nullptr) << "an absent image key keeps the image";
  style->Release();
}

// Pages are panels; a probe inside each one shows which page is up.
CtrlPanel* PageWith(const char* name, const VColour* fill) {
  // The new page's own reference goes to the caller, who releases it after handing the page to a
  // tab panel.
  auto* page = new CtrlPanel();
  page->SetName(name);
  auto* probe = new ctrltest::Probe(name);
  probe->fill = fill;
  probe->Create(1, {{0, 0}, {290, 170}}, page, nullptr);
  probe->Release();
  return page;
}

// The tabs share the width evenly, 300 / 3 = 100 each, and the button and page at index i both
// carry the id 100 + i. The first page is selected without a call to SelectPage.
TEST_F(PanelTest, TabsShowTheirPagesAndOnlyTheSelectedTabIsPressed) {
  ctrltest::RootWindow window(320, 200);
  const VColour* fills[] = {&kRed, &kGreen, &kYellow};
  auto* tabs = new CtrlTabPanel();
  for (int i = 0; i < 3; ++i) {
    CtrlPanel* page = PageWith(("Page " + std::to_string(i)).c_str(), fills[i]);
    tabs->AddPage(page);
    page->Release();
  }
  tabs->Create(5, {{10, 10}, {300, 180}}, window.root, nullptr);
  tabs->Release();
  EXPECT_EQ(tabs->GetSelectedIndex(), 0);
  EXPECT_EQ(tabs->GetCurrentPage(), tabs->GetPage(0));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CtrlButton* button = tabs->GetTabButton(i);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), 100 + i);
    EXPECT_EQ(button->GetFrame().origin.x, 100 * i);
    EXPECT_EQ(button->GetSize().width, 100);
    EXPECT_EQ(button->GetSize().height, 15);
    EXPECT_STREQ(button->GetText().CString(), ("Page " + std::to_string(i)).c_str());
    EXPECT_EQ(tabs->GetPage(i)->GetId(), 100 + i);
    EXPECT_EQ(button->IsPressed(), i == 0);
  }
  window.Repaint();
  EXPECT_EQ(window.Pixel(100, 100), kRed.ToCOLORREF()) << "page 0 shows";

  // These are window coordinates: the tab panel starts at (10, 10), so the click is at (250, 7)
  // inside it. 250 / 100 picks tab 2, and 7 lies within the strip's height of 15.
  window.Click(10 + 250, 10 + 7);
  EXPECT_EQ(tabs->GetSelectedIndex(), 2);
  EXPECT_EQ(tabs->GetCurrentPage(), tabs->GetPage(2));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs->GetTabButton(i)->IsPressed(), i == 2) << i;
  EXPECT_EQ(window.Pixel(100, 100), kYellow.ToCOLORREF()) << "page 2 shows";
  EXPECT_EQ(tabs->GetPage(0)->GetParent(), nullptr) << "a page not shown is not a child";

  window.Click(10 + 250, 10 + 7);
  EXPECT_TRUE(tabs->GetTabButton(2)->IsPressed()) << "clicking the shown tab keeps it pressed";
  EXPECT_EQ(tabs->GetSelectedIndex(), 2);

  // 3 is one past the last page. -1 is what GetSelectedIndex gives when there are no pages, but
  // passing it in does not clear the selection.
  for (int index : {3, -1, 100}) {
    tabs->SelectPage(index);
    EXPECT_EQ(tabs->GetSelectedIndex(), 2) << index;
  }
}

// Here the panel is placed while still empty and the pages follow. The first page added is
// selected by itself; the second only gets a tab, 300 / 2 = 150 wide.
TEST_F(PanelTest, APageAddedToAPlacedTabPanelGetsATabAndTheShownPageStays) {
  ctrltest::RootWindow window(320, 200);
  auto* tabs = new CtrlTabPanel();
  tabs->Create(5, {{0, 0}, {300, 100}}, window.root, nullptr);
  tabs->Release();
  EXPECT_EQ(tabs->GetSelectedIndex(), -1) << "no page, nothing selected";
  CtrlPanel* first = PageWith("first", &kRed);
  tabs->AddPage(first);
  first->Release();
  EXPECT_EQ(tabs->GetSelectedIndex(), 0);
  tabs->SelectPage(0);
  CtrlPanel* second = PageWith("second", &kGreen);
  tabs->AddPage(second);
  second->Release();
  EXPECT_EQ(tabs->GetCurrentPage(), first);
  EXPECT_EQ(first->GetParent(), tabs) << "the shown page is still a child";
  EXPECT_EQ(tabs->GetTabButton(1)->GetSize().width, 150);
  EXPECT_FALSE(tabs->GetTabButton(1)->IsPressed());
  // Placing it a second time must neither build another set of buttons nor detach the page on
  // show.
  tabs->Create(5, {{0, 0}, {300, 100}}, window.root, nullptr);
  EXPECT_EQ(first->GetParent(), tabs) << "placed again, it keeps showing its page";
  EXPECT_EQ(tabs->GetTabStrip()->GetChildren()->Count(), 2) << "the buttons are reused";
}

// The line under the strip is the first row of the page area, so both move with the tab height: at
// 22 the line is at y 22 and the page area is 60 - 22 = 38 high. Without a style the height is 15.
// Turning off default drawing removes frame and line but keeps the layout.
TEST_F(PanelTest, TheTabPanelFramesItselfAndUnderlinesTheStripAtItsTabHeight) {
  struct Case {
    const char* name;
    bool styled;
    std::int32_t tabHeight;
    std::uint32_t flags;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"no style", false, 15, 0, true},
      {"a taller strip", true, 22, 0, true},
      {"no default drawing", true, 15, kStyleNoDefaultDrawing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlTabPanelStyle* style = nullptr;
    if (c.styled) {
      style = new CtrlTabPanelStyle(c.flags);
      style->SetTabHeight(c.tabHeight);
    }
    CtrlTabPanel tabs(style);
    if (style) style->Release();
    EXPECT_EQ(tabs.TabHeight(), c.tabHeight);
    tabs.Create(1, {{0, 0}, {80, 60}}, nullptr, nullptr);
    EXPECT_EQ(tabs.GetStripArea().size.height, c.tabHeight);
    EXPECT_EQ(tabs.GetPageArea().origin.y, c.tabHeight);
    EXPECT_EQ(tabs.GetPageArea().size.height, 60 - c.tabHeight);
    ctrltest::Surface surface(90, 70, kNavyPaper);
    tabs.DrawContent(surface.context);
    const VColour& ink = c.drawn ? kBlack : kNavyPaper;
    EXPECT_TRUE(surface.Is(79, 59, ink)) << "frame";
    EXPECT_TRUE(surface.Is(40, c.tabHeight, ink)) << "line under the strip";
    EXPECT_TRUE(surface.Is(40, c.tabHeight + 5, kNavyPaper));
    EXPECT_FALSE(tabs.OnLeftButtonDown({5, 5}, 0));
    EXPECT_FALSE(tabs.OnMouseWheel({5, 5}, 1.0f, 0));
  }
}

// Both sheets are one solid colour, grey for the icons and red for the highlights, so a red pixel
// marks the cell taken from the second sheet. Cells are 20 x 20, three to a row. The pointer is
// held to the sheet before the division: (-8, 30) counts as x 0 in the second row and gives 3.
TEST_F(PanelTest, TheToolBarHighlightsTheCellUnderThePointer) {
  // Icons grey with a transparent green corner cell; highlights red.
  VImage* icons = ctrltest::SolidImage(60, 40, false, 200, 200, 200, 255);
  VImage* highlights = ctrltest::SolidImage(60, 40, false, 255, 0, 0, 255);
  auto* style = new CtrlTabPanelStyle();
  style->SetObjectAt(0, icons);
  style->SetObjectAt(1, highlights);
  style->SetObjectAt(3, icons);
  EXPECT_EQ(style->GetObjectAt(3), nullptr);
  icons->Release();
  highlights->Release();
  struct Case {
    SPoint pointer;
    std::int32_t hover;
  };
  // (25 / 20) * 60 / 20 + 45 / 20 = 3 + 2; beyond the sheet the pointer is held at its edge.
  const std::vector<Case> cases = {{{45, 25}, 5}, {{0, 0}, 0}, {{500, 500}, 5}, {{-8, 30}, 3}, {{59, 0}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y));
    CtrlToolBar bar(style);
    bar.SetFrame(0, 0, 60, 40);
    EXPECT_TRUE(bar.OnMouseMove(c.pointer, 0));
    EXPECT_EQ(bar.GetHoverIndex(), c.hover);
    ctrltest::Surface surface(60, 40, kNavyPaper);
    bar.DrawContent(surface.context);
    // Turns the index back into a cell corner: 5 is column 2 and row 1, so (40, 20).
    const int hx = (c.hover % 3) * 20, hy = (c.hover / 3) * 20;
    EXPECT_TRUE(surface.Is(hx + 10, hy + 10, kRed)) << "the highlighted cell";
    EXPECT_TRUE(surface.Is((hx + 30) % 60, (hy + 30) % 40, kLightGrey) || c.hover % 3 == 2) << "the other icons";
  }
  style->Release();
  CtrlToolBar bare;
  bare.SetFrame(0, 0, 60, 40);
  ctrltest::Surface surface(60, 40, kNavyPaper);
  bare.DrawContent(surface.context);
  bool allPaper = false;
  EXPECT_GT(surface.Inked(kNavyPaper, &allPaper).left, 59) << "nothing without a style";
  EXPECT_TRUE(bare.OnLeftButtonDown({1, 1}, 0));
  EXPECT_FALSE(bare.OnRightButtonDown({1, 1}, 0));
}

// The id and frame set beforehand win over the ones passed to Create, so 9 and the 5 x 5 rectangle
// have no effect. Parent and listener still come from that call, and the parent's reference keeps
// the bar alive after the release.
TEST_F(PanelTest, TheToolBarKeepsItsOwnIdAndRectangleWhenPlaced) {
  Ctrl parent;
  ctrltest::Listener listener;
  auto* bar = new CtrlToolBar();
  bar->SetId(4);
  bar->SetFrame(3, 4, 60, 20);
  bar->Create(9, {{0, 0}, {5, 5}}, &parent, &listener);
  bar->Release();
  EXPECT_EQ(bar->GetId(), 4);
  EXPECT_EQ(bar->GetFrame().origin.x, 3);
  EXPECT_EQ(bar->GetSize().width, 60);
  EXPECT_EQ(bar->GetParent(), &parent);
  EXPECT_EQ(bar->GetListener(), &listener);
}

}  // namespace
