#include <gtest/gtest.h>

#include <string>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlClassView.h"
#include "CtrlComboBox.h"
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
#include "VImage.h"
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
  auto place = [&](Ctrl* control, std::int32_t id, SRect rect) {
    control->Create(id, rect, root, nullptr);
    control->Release();
  };

  auto* ok = new CtrlButton();
  ok->SetText("OK");
  place(ok, 1, {{10, 10}, {60, 20}});
  auto* on = new CtrlButton();
  on->SetText("On");
  on->SetBoolValue(true);
  place(on, 2, {{80, 10}, {60, 20}});
  VImage* art = ctrltest::SolidImage(60, 20, false, 0, 140, 140, 255);
  auto* imageStyle = new CtrlButtonStyle(art, art, nullptr, nullptr, kButtonMomentary | kButtonCaptionOverImage);
  imageStyle->SetFillOnColour(VColour(255, 255, 255, 255));
  auto* pictured = new CtrlButton(imageStyle);
  imageStyle->Release();
  pictured->SetText("Image");
  place(pictured, 3, {{150, 10}, {0, 0}});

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
  list->Create(6, {{200, 40}, {120, 100}}, root, nullptr);
  list->SetSliderWidth(14);
  for (int i = 0; i < 10; ++i) list->AddItem(("Line " + std::to_string(i)).c_str());
  list->Select(5, false);
  list->Release();

  auto* picture = new CtrlImageView();
  picture->SetModel(art);
  place(picture, 7, {{330, 40}, {60, 40}});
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
  menu->ItemAt(2)->SetSubMenu(recent);
  recent->Release();
  menu->ItemAt(3)->SetSelected(true);
  menu->Release();
  auto* scrolling = new CtrlMenu();
  scrolling->Create(15, {{140, 330}, {120, 52}}, root, nullptr);
  ctrltest::AddMenuItems(scrolling, {"One", "Two", "Three", "Four", "Five", "Six"});
  scrolling->Release();

  window.Repaint();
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

}  // namespace
