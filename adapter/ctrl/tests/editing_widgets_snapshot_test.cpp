// One window with the editing widgets at work, checked by structure and written as a
// picture next to the test programs for a person to look at.
#include <gtest/gtest.h>

#include "CtrlComboBox.h"
#include "CtrlLabel.h"
#include "CtrlLibrary.h"
#include "CtrlMenuItem.h"
#include "CtrlMenuItemStyle.h"
#include "CtrlPopUpMenu.h"
#include "CtrlScrollPanel.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "FoundationLibrary.h"
#include "support/root_window.h"
#include "test_support.h"

using namespace VCtrl;
using ctrltest::RootWindow;

namespace {

TEST(EditingWidgetsSnapshot, TextBoxesAnOpenEditAComboListAndMenuItemsShareOneWindow) {
  VFoundation::InitializeLibrary();
  InitializeLibrary();
  RootWindow window(320, 200);
  const VColour black(0, 0, 0, 255), blue(0, 0, 255, 255), pale(230, 240, 255, 255), yellow(255, 255, 0, 255);

  auto* label = new CtrlLabel();
  label->Create(1, {{10, 8}, {140, 16}}, window.root, nullptr);
  label->SetText("Editing widgets");
  // One style serves both text boxes and the combo box, so the test keeps its reference until
  // those controls have been released.
  auto* boxStyle =
      new CtrlTextBoxStyle(black, black, pale, blue, nullptr, nullptr, nullptr, 0, kTextBoxSingleClickEdit);
  auto* box = new CtrlTextBox(boxStyle);
  box->Create(2, {{10, 30}, {140, 18}}, window.root, nullptr);
  box->SetText("A text box");
  auto* editing = new CtrlTextBox(boxStyle);
  editing->Create(3, {{10, 56}, {140, 18}}, window.root, nullptr);
  editing->SetText("Being edited");
  auto* combo = new CtrlComboBox(boxStyle);
  combo->Create(4, {{170, 30}, {120, 18}}, window.root, nullptr);
  for (const char* text : {"Effect", "Instrument", "MIDI effect"}) combo->AddItem(text, nullptr);
  combo->SelectIndex(1);

  auto* itemStyle = new CtrlMenuItemStyle();
  itemStyle->SetSelectionColour(yellow);
  auto* panel = new CtrlScrollPanel();
  panel->Create(5, {{10, 90}, {140, 52}}, window.root, nullptr);
  const char* texts[] = {"Open", "-", "Save", "Close", "Hidden below"};
  for (int i = 0; i < 5; ++i) {
    auto* item = new CtrlMenuItem(texts[i], nullptr, itemStyle);
    // Rows are 13 high, so four fill the panel's 52 and the fifth starts at 4 * 13 = 52, just past
    // the bottom edge.
    item->Create(i, {{0, i * 13}, {140, 13}}, panel, nullptr);
    if (i == 2) item->SetSelected(true);
    item->Release();
  }

  window.Click(20, 62);  // opens the in-place edit over the second box
  window.Type(" now");
  combo->OnLeftButtonDown({5, 5}, 0);  // the list below the combo box
  combo->GetMenu()->OnMouseMove({5, 5}, 0);
  // The point is in the list's own coordinates. Rows of 12 start 2 below its top, so y 30 falls in
  // the third row, which covers 26 to 37.
  combo->GetMenu()->OnMouseMove({5, 30}, 0);
  // The picture has to be taken here, while the edit and the list are both open; the button
  // release and the Escape further down end them.
  const win::headless::Picture p = window.Picture();
  win::headless::WriteSnapshotPng(window.main, testsupport::BinDir() + "/ctrl_editing_widgets.png");

  EXPECT_EQ(p.At(10, 30), 0x0000FFu) << "the box frame";
  EXPECT_EQ(p.At(140, 40), RootWindow::Rgb(pale));
  EXPECT_EQ(p.At(10, 57 + 17), 0x646464u) << "the edit's frame, one pixel below its box";
  EXPECT_EQ(p.At(170, 48), 0u) << "the open list's frame";
  EXPECT_EQ(p.At(250, 48 + 2 + 2 * 12 + 6), RootWindow::Rgb(VColour(192, 192, 240, 255))) << "its third row chosen";
  // The selected item has index 2, so its row starts 26 below the panel's top at 90, and 6 more
  // lands inside it.
  EXPECT_EQ(p.At(120, 90 + 26 + 6), RootWindow::Rgb(yellow)) << "the selected item";
  EXPECT_NE(p.At(120, 90 + 52 + 3), RootWindow::Rgb(yellow)) << "the panel clips its items";

  // Letting go over the third row commits it, which takes the combo box from index 1,
  // "Instrument", to index 2.
  combo->GetMenu()->OnLeftButtonUp({5, 30}, 0);
  // Escape drops the typed " now", so the box keeps the text it had before the click.
  window.Key(0x1B, "\x1b");
  EXPECT_STREQ(combo->GetText().CString(), "MIDI effect");
  EXPECT_STREQ(editing->GetText().CString(), "Being edited");
  for (Ctrl* c : {static_cast<Ctrl*>(label), static_cast<Ctrl*>(box), static_cast<Ctrl*>(editing),
                  static_cast<Ctrl*>(combo), static_cast<Ctrl*>(panel)}) {
    // Unlike the menu items, these controls still carry the test's own reference, so each is taken
    // out of the root and then released.
    window.root->RemoveChild(c);
    c->Release();
  }
  itemStyle->Release();
  boxStyle->Release();
  CtrlStyle::ClearRegistry();
}

}  // namespace
