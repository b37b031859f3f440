/*
 * Fills two windows with widgets in chosen states, paints each once, saves the picture and then
 * samples single pixels. State has to be set before the repaint, because both the picture and the
 * samples show that one painting. Animated widgets are advanced by calling their timer handlers
 * directly, so the result does not depend on elapsed time. Sample points are window coordinates,
 * mostly written as a widget's origin plus an offset, so a widget that is moved needs its samples
 * moved with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CtrlButton.h"
#include "CtrlAutoScrollBox.h"
#include "CtrlButtonStyle.h"
#include "CtrlClassView.h"
#include "CtrlComboBox.h"
#include "CtrlColourPicker.h"
#include "CtrlDial.h"
#include "CtrlHolographicPanel.h"
#include "CtrlKnob.h"
#include "CtrlMenuRadial.h"
#include "CtrlPanel.h"
#include "CtrlPanelStyle.h"
#include "CtrlPlot.h"
#include "CtrlPropertyList.h"
#include "CtrlTabPanel.h"
#include "CtrlTabPanelStyle.h"
#include "CtrlToolBar.h"
#include "CtrlTreeView.h"
#include "CtrlValueBox.h"
#include "CtrlImageView.h"
#include "CtrlLabel.h"
#include "CtrlLibrary.h"
#include "CtrlListBox.h"
#include "CtrlListBoxStyle.h"
#include "CtrlMenu.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "CtrlTextBox.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VFloatVector.h"
#include "VImage.h"
#include "VTree.h"
#include "support/images.h"
#include "support/menus.h"
#include "support/root_window.h"
#include "support/table_probes.h"
#include "test_support.h"

using namespace VCtrl;

namespace {

// One window with every widget of the toolkit in its resting looks and a few states, kept
// as a picture beside the test programs for a person to look at. (The editing widgets at
// work have a picture of their own.)
TEST(WidgetGalleryTest, EveryWidgetDrawsInOneWindow) {
  VFoundation::InitializeLibrary();
  InitializeLibrary();
  ctrltest::RootWindow window(420, 420);
  CtrlRoot* root = window.root;
  // Hands the control over to the root: Create attaches it, and Release then drops the creator's
  // reference. The order matters, since before Create that reference may be the only one.
  auto place = [&](Ctrl* control, std::int32_t id, SRect rect) {
    control->Create(id, rect, root, nullptr);
    control->Release();
  };

  auto* ok = new CtrlButton();
  ok->SetText("OK");
  place(ok, 1, {{10, 10}, {60, 20}});
  auto* on = new CtrlButton();
  on->SetText("On");
  // An on button is filled black where the resting one is white, which the samples at (82, 12) and
  // (12, 12) tell apart.
  on->SetBoolValue(true);
  place(on, 2, {{80, 10}, {60, 20}});
  VImage* art = ctrltest::SolidImage(60, 20, false, 0, 140, 140, 255);
  auto* imageStyle = new CtrlButtonStyle(art, art, nullptr, nullptr, kButtonMomentary | kButtonCaptionOverImage);
  imageStyle->SetFillOnColour(VColour(255, 255, 255, 255));
  auto* pictured = new CtrlButton(imageStyle);
  imageStyle->Release();
  pictured->SetText("Image");
  // The rectangle has no size, yet the sample at (151, 11) expects the art's colour, so the button
  // has to find its own size.
  place(pictured, 3, {{150, 10}, {0, 0}});

  // Shared by the slider, the list style and the table style, so its creator's reference is kept
  // until the table style has been given it.
  auto* grey = new CtrlSliderStyle(VColour(0, 0, 0, 255), VColour(90, 90, 90, 255), kSliderShiftFine);
  grey->SetFillColour(VColour(225, 225, 225, 255));
  auto* across = new CtrlSlider(grey);
  across->SetFloatValue(0.3f);
  across->SetThumbProportion(0.2f);
  place(across, 4, {{10, 40}, {150, 12}});
  auto* down = new CtrlSlider();
  down->SetFloatValue(0.7f);
  place(down, 5, {{170, 40}, {12, 100}});

  auto* listStyle = new CtrlListBoxStyle(grey);
  auto* list = new CtrlListBox(listStyle);
  listStyle->Release();
  // Created by hand instead of through place, so the creator's reference lasts while the list is
  // filled.
  list->Create(6, {{200, 40}, {120, 100}}, root, nullptr);
  list->SetSliderWidth(14);
  for (int i = 0; i < 10; ++i) list->AddItem(("Line " + std::to_string(i)).c_str());
  list->Select(5, false);
  list->Release();

  auto* picture = new CtrlImageView();
  picture->SetModel(art);
  place(picture, 7, {{330, 40}, {60, 40}});
  // An image view without a model; the sample at (340, 100) expects it to paint white.
  place(new CtrlImageView(), 8, {{330, 90}, {60, 40}});
  art->Release();

  ctrltest::TableSource source(20);
  source.textColumn = 101;
  auto* tableStyle = new CtrlTableViewStyle(kTableHeader | kTableVerticalSlider | kTableStriped | kTableColumnLines);
  tableStyle->SetSliderStyle(grey);
  tableStyle->SetColour(kTableEvenRows, VColour(240, 240, 255, 255));
  tableStyle->SetColour(kTableOddRows, VColour(220, 225, 255, 255));
  grey->Release();
  auto* table = new CtrlTableView(tableStyle);
  tableStyle->Release();
  table->SetSliderThickness(14);
  // The widths add up to 360, which together with the 14 pixel slider stays below the table's 380.
  for (const auto& [title, width] : {std::pair<const char*, int>{"Name", 120}, {"Kind", 90}, {"File", 150}}) {
    auto* column = new CtrlTableColumn();
    column->SetTitle(title);
    column->SetWidth(width);
    table->AddColumn(column);
    column->Release();
  }
  table->SetDataSource(&source);
  table->Create(9, {{10, 150}, {380, 140}}, root, nullptr);
  table->SelectRow(1);

  auto* label = new CtrlLabel();
  label->SetText("A label");
  place(label, 10, {{10, 300}, {80, 16}});
  auto* box = new CtrlTextBox();
  box->SetText("A text box");
  place(box, 11, {{100, 300}, {100, 18}});
  auto* combo = new CtrlComboBox();
  for (const char* text : {"Effect", "Instrument"}) combo->AddItem(text, nullptr);
  combo->Create(12, {{210, 300}, {100, 18}}, root, nullptr);
  combo->SelectIndex(1);
  combo->Release();
  auto* unknown = new CtrlClassView();
  unknown->SetText("CtrlDial");
  place(unknown, 13, {{320, 300}, {80, 30}});

  auto* menu = new CtrlMenu();
  menu->Create(14, {{10, 330}, {120, 66}}, root, nullptr);
  ctrltest::AddMenuItems(menu, {"Open", "-", "Recent", "Close"});
  auto* recent = new CtrlMenu();
  ctrltest::AddMenuItems(recent, {"First"});
  // Item indexes count the separator: Open is 0, "-" is 1, Recent is 2 and Close is 3. The samples
  // below use the same numbers as row offsets of 13 pixels.
  menu->ItemAt(2)->SetSubMenu(recent);
  recent->Release();
  menu->ItemAt(3)->SetSelected(true);
  menu->Release();
  auto* scrolling = new CtrlMenu();
  // 52 pixels hold four rows of 13, while the six items need 78.
  scrolling->Create(15, {{140, 330}, {120, 52}}, root, nullptr);
  ctrltest::AddMenuItems(scrolling, {"One", "Two", "Three", "Four", "Five", "Six"});
  scrolling->Release();

  window.Repaint();
  // Written before the checks, so the picture is there to look at even when a sample fails.
  win::headless::WriteSnapshotPng(window.window, testsupport::BinDir() + "/ctrl_widgets_basic.png");
  EXPECT_EQ(window.Pixel(10, 10), win::RGB(0, 0, 0)) << "the OK button's frame";
  EXPECT_EQ(window.Pixel(12, 12), win::RGB(255, 255, 255));
  EXPECT_EQ(window.Pixel(82, 12), win::RGB(0, 0, 0)) << "the pressed button's fill";
  EXPECT_EQ(window.Pixel(151, 11), win::RGB(0, 140, 140)) << "the image button";
  EXPECT_EQ(window.Pixel(202, 40 + 2 * 13 + 3), win::RGB(150, 150, 150)) << "line 5 in the third row, selected";
  EXPECT_EQ(window.Pixel(331, 41), win::RGB(0, 140, 140)) << "the image view";
  EXPECT_EQ(window.Pixel(340, 100), win::RGB(255, 255, 255)) << "the empty image view";
  EXPECT_EQ(window.Pixel(10, 150), win::RGB(0, 0, 0)) << "the table's outline";
  EXPECT_EQ(window.Pixel(12, 152), win::RGB(192, 192, 192)) << "the header";
  // The header takes 15 pixels and row 0 another 15, so y = 182 lies 2 pixels into row 1, the
  // selected one. The header has the same grey, so a wrong offset could pass unnoticed.
  EXPECT_EQ(window.Pixel(300, 150 + 15 + 15 + 2), win::RGB(192, 192, 192)) << "the selected row";
  EXPECT_TRUE(table->GetVerticalSlider()->IsVisible());
  EXPECT_EQ(window.Pixel(100, 300), win::RGB(0, 0, 0)) << "the text box's frame";
  EXPECT_EQ(window.Pixel(320, 300), win::RGB(0, 0, 0)) << "the class view's frame";
  EXPECT_EQ(window.Pixel(10, 330), win::RGB(0, 0, 0)) << "the menu's frame";
  EXPECT_EQ(window.Pixel(10 + 110 + 3, 330 + 2 * 13 + 6), win::RGB(0, 0, 0)) << "the sub-menu arrow";
  EXPECT_EQ(window.Pixel(10 + 60, 330 + 13 + 6), win::RGB(0, 0, 0)) << "the separator";
  EXPECT_EQ(window.Pixel(10 + 100, 330 + 3 * 13 + 6), win::RGB(255, 255, 0)) << "the selected item";
  EXPECT_TRUE(scrolling->GetScrollBar()->IsVisible()) << "six rows do not fit in 52 pixels";
  table->Release();
}

// The stock widgets in one window, a second picture beside the first.
TEST(WidgetGalleryTest, EveryStockWidgetDrawsInOneWindow) {
  VFoundation::InitializeLibrary();
  InitializeLibrary();
  ctrltest::RootWindow window(720, 420);
  CtrlRoot* root = window.root;
  // Several pointers are used again after place has released them, such as dial and radial; the
  // root's reference keeps those controls valid.
  auto place = [&](Ctrl* control, std::int32_t id, SRect rect) {
    control->Create(id, rect, root, nullptr);
    control->Release();
  };

  // One style serves all three pages. No page is selected explicitly, and the sample at (100, 80)
  // expects the card's fill from the page that shows at the start.
  auto* card = new CtrlPanelStyle();
  card->SetFillColour(VColour(230, 240, 255, 255));
  card->SetBorderColour(VColour(0, 0, 160, 255));
  auto* tabs = new CtrlTabPanel();
  for (const char* name : {"Audio", "MIDI", "About"}) {
    auto* page = new CtrlPanel(card);
    page->SetName(name);
    tabs->AddPage(page);
    page->Release();
  }
  card->Release();
  place(tabs, 1, {{10, 10}, {180, 120}});

  auto* tree = new VFoundation::VTree();
  // Folders are tree nodes with a string as content, while the leaves are plain strings added
  // directly as children.
  for (const char* name : {"Effects", "Instruments"}) {
    auto* folder = new VFoundation::VTree();
    auto* title = new VString(name);
    folder->SetContent(title);
    title->Release();
    for (int i = 0; i < 3; ++i) {
      auto* leaf = new VString((std::string(name) + " " + std::to_string(i)).c_str());
      folder->AddChild(leaf);
      leaf->Release();
    }
    tree->AddChild(folder);
    folder->Release();
  }
  auto* outline = new CtrlTreeView();
  outline->SetTree(tree);
  tree->Release();
  place(outline, 2, {{200, 10}, {150, 120}});

  auto* x = new VFoundation::VFloatVector(50);
  auto* sine = new VFoundation::VFloatVector(50);
  // The curve stays between 0.1 and 0.9, and x runs from 0 to 49, the same ends as the range set
  // on the plot.
  for (int i = 0; i < 50; ++i) {
    x->Values()[i] = static_cast<float>(i);
    sine->Values()[i] = static_cast<float>(0.5 + 0.4 * std::sin(i / 5.0));
  }
  auto* plot = new CtrlPlot();
  plot->SetXValues(x);
  plot->AddSeries(sine, VColour(200, 0, 0, 255));
  plot->SetXRange(0, 49);
  plot->SetMarker(true, 20);
  x->Release();
  sine->Release();
  place(plot, 3, {{360, 10}, {150, 120}});

  auto* knob = new CtrlKnob();
  knob->SetDoubleValue(0.3);
  place(knob, 4, {{10, 150}, {32, 32}});
  auto* dial = new CtrlDial();
  place(dial, 5, {{50, 150}, {50, 40}});
  dial->SetFloatValue(1.0f);

  auto* roll = new CtrlAutoScrollBox(new CtrlStyle());
  // The style was made inside the constructor call and has no variable of its own, so its
  // creator's reference is dropped through the box.
  roll->GetStyle()->Release();
  roll->Create(6, {{110, 150}, {120, 80}}, root, nullptr);
  roll->AddTextItem("Rendaro Adapter", VColour(0, 0, 0, 255), 1);
  roll->AddTextItem("with thanks to", VColour(90, 90, 90, 255), 1);
  roll->AddTextItem("everyone", VColour(0, 0, 200, 255), 1);
  // Steps the scrolling by hand. The 6 is the id the box was created with, just as the panel below
  // is stepped with its own id, 7.
  for (int i = 0; i < 70; ++i) roll->OnTimer(6);
  roll->Release();

  auto* tip = new CtrlHolographicPanel();
  tip->Create(7, {{240, 150}, {120, 80}}, root, nullptr);
  tip->UpdateLayout();
  tip->Show();
  for (int i = 0; i < 5; ++i) tip->OnTimer(7);
  tip->Release();

  auto* sheet = ctrltest::SolidImage(60, 20, false, 200, 200, 200, 255);
  auto* lit = ctrltest::SolidImage(60, 20, false, 255, 220, 0, 255);
  auto* barStyle = new CtrlTabPanelStyle();
  barStyle->SetObjectAt(0, sheet);
  barStyle->SetObjectAt(1, lit);
  sheet->Release();
  lit->Release();
  auto* bar = new CtrlToolBar(barStyle);
  barStyle->Release();
  // The frame is set first and place then gets an empty rectangle. The sample at (35, 205) still
  // expects the bar here, so Create has to leave this frame alone.
  bar->SetFrame(10, 200, 60, 20);
  place(bar, 8, {});
  // The point is relative to the bar: (25, 5) plus the origin (10, 200) is the window point (35,
  // 205), where the lit image must show.
  bar->OnMouseMove({25, 5}, 0);

  auto* radial = new CtrlMenuRadial("Menu");
  // The entries are of the same class as the menu that holds them.
  for (const char* name : {"Cut", "Copy", "Paste", "Undo"}) {
    auto* item = new CtrlMenuRadial(name);
    radial->AddItem(item);
    item->Release();
  }
  place(radial, 9, {{420, 240}, {40, 20}});
  // The press opens the menu and the timer steps move its opening along; IsOpen is checked at the
  // end.
  radial->OnLeftButtonDown({5, 5}, 0);
  for (int i = 0; i < 4; ++i) radial->OnTimer(CtrlMenuRadial::kTimerId);

  auto* number = new CtrlValueBox();
  number->SetRange(0, 10);
  number->SetDoubleValue(2.5);
  place(number, 10, {{10, 240}, {80, 15}});

  auto* properties = new VFoundation::VDictionary();
  // The values are made in the initialiser, and the loop drops the creator's reference to each
  // once the dictionary has it. Strings and a colour are mixed so that the list has to show more
  // than one type.
  for (const auto& [key, value] : std::vector<std::pair<const char*, VObject*>>{
           {"name", new VString("Gain")}, {"colour", new VColour(200, 0, 0, 255)}, {"file", new VString("knob.tga")}}) {
    VString name;
    name.SetString(key);
    properties->SetObjectForKey(value, &name);
    value->Release();
  }
  auto* list = new CtrlPropertyList();
  list->SetDictionary(properties);
  properties->Release();
  place(list, 11, {{10, 270}, {210, 90}});

  auto* picker = new CtrlColourPicker();
  picker->SetColour(VColour(40, 120, 200, 255));
  // Placed without a size, like the image button in the first window; the swatch sample at (580,
  // 60) needs the picker to size itself.
  place(picker, 12, {{530, 10}, {0, 0}});

  window.Repaint();
  win::headless::WriteSnapshotPng(window.window, testsupport::BinDir() + "/ctrl_widgets_stock.png");
  EXPECT_EQ(window.Pixel(530 + 50, 10 + 50), win::RGB(40, 120, 200)) << "the colour picker's swatch";
  EXPECT_EQ(window.Pixel(10 + 150, 270 + 7), win::RGB(192, 192, 192)) << "a property's value box";
  EXPECT_EQ(window.Pixel(10, 10), win::RGB(0, 0, 0)) << "the tab panel's frame";
  EXPECT_EQ(window.Pixel(100, 80), win::RGB(230, 240, 255)) << "the first page";
  EXPECT_EQ(window.Pixel(361, 60), win::RGB(255, 255, 255)) << "the plot's paper";
  EXPECT_EQ(window.Pixel(300, 160), win::RGB(255, 255, 255)) << "the shown holographic panel";
  EXPECT_EQ(window.Pixel(35, 205), win::RGB(255, 220, 0)) << "the tool bar's lit cell";
  EXPECT_TRUE(radial->IsOpen());
  // Both timers are stopped while the controls still exist, since the window and its root are
  // destroyed only after this.
  radial->StopTimer(CtrlMenuRadial::kTimerId, radial);
  dial->StopTimer(CtrlDial::kTimerId, dial);
}

}  // namespace
