// The configuration program's main window and plug-in table in the test process, headless,
// over the stand-in probe: building, the table's rows and editors, the field setters, the
// search paths, examining one plug-in again and removing all wrappers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CVstWrapperPluginMaker.h"
#include "CVstWrapperTableHelper.h"
#include "ConfigTestSupport.h"
#include "CZanSplash.h"
#include "ConfigWindow.h"
#include "PluginDetection.h"
#include "CtrlButton.h"
#include "CtrlComboBox.h"
#include "CtrlSlider.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeaderCell.h"
#include "CtrlTableView.h"
#include "GraphicsContext.h"
#include "Ctrl.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "VImage.h"
#include "VText.h"
#include "scoped_variable.h"
#include "test_support.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/testing/headless.h"
#include "win/prompt.h"
#include "win/testing/prompts.h"

namespace fs = std::filesystem;
using configtest::ConfigWindow;

namespace {

// Gives the original and the friendly name the same text; tests that need them apart change one
// afterwards. The category also sets isSynth, so the two agree, and the path names a file that is
// not created here.
CVstPluginInfo Record(const std::string& name, int valid, int wrap, int category = 0, int midi = 0) {
  CVstPluginInfo r;
  r.isValidPlugin = valid;
  r.originalName = r.friendlyName = name;
  r.vendorName = "Acme";
  r.pathOnDisk = "/plugins/" + name + ".so";
  r.doWrapping = wrap;
  r.pluginCategory = category;
  r.isSynth = category;
  r.isMidiFx = midi;
  r.uniqueIdentifier = 1234;
  r.numInputs = 2;
  r.numOutputs = 2;
  r.vendorVersion = 7;
  return r;
}

// Gives each test its own program folder, with the fake probe in it, and its own plug-ins folder.
// A test stores its records first and then opens a ConfigWindow, which reads them while it is
// built.
class ConfigWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    programs_ = configtest::StageProgramFolder({"fake_probe"});
    fs::rename(programs_ + "/fake_probe", programs_ + "/Sondrel");
    OverrideProgramFolder(programs_);
    plugins_ = configtest::MakePluginFolder();
    // Several tests compare the whole prompt history, so prompts from an earlier test must not be
    // left in it.
    win::prompts::Reset();
  }
  void TearDown() override {
    OverrideProgramFolder("");
    // These are the variables tests set with setenv. One left behind would let the probe find a
    // plug-in in a later test that expects it to find nothing.
    for (const char* name : {"FAKE_PROBE_UID", "FAKE_PROBE_NAME", "FAKE_PROBE_VENDOR"}) unsetenv(name);
  }
  // Saved before the window reads the database.
  static void Store(const std::vector<CVstPluginInfo>& records) {
    for (const CVstPluginInfo& r : records) {
      r.Save();
      // Constructing the maker is what writes the wrapper files; the object itself is not needed
      // afterwards. Records with doWrapping 0 get a database entry and no files.
      if (r.doWrapping) CVstWrapperPluginMaker maker(r);
    }
  }
  // Wrapper files are named after a record's original name, so callers pass that and not the
  // display name.
  std::string Wrapper(const std::string& name) const { return CVstWrapperPluginMaker::WrapperPath(plugins_, name); }
  static std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to let two listings be
    // compared directly. Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Cell(CVstWrapperUI* ui, int column, int row) {
    CVstWrapperTableHelper* helper = ui->GetTableHelper();
    auto* text = static_cast<VFoundation::VText*>(helper->ValueForCell(ui->GetTable(), helper->Column(column), row));
    return text ? text->GetText() : "<none>";
  }

  RunOptions options_;
  std::string programs_, plugins_;
};

// Each button's up and down picture carries its caption: dark ink inside the border,
// spread over the caption's width, and the two pictures differ.
TEST_F(ConfigWindowTest, EveryButtonPictureCarriesItsCaption) {
  ConfigWindow w(options_);
  const struct {
    // The least number of ink pixels and the least distance from the leftmost to the rightmost of
    // them. For "+" that means 6 pixels spread over at least 4 columns.
    int up, down, minInk, minWidth;
    const char* text;
  } buttons[] = {{4008, 4006, 150, 150, "Detect and wrap VST plug-ins..."},
                 {4004, 4002, 6, 4, "+"},
                 {4005, 4003, 3, 3, "-"},
                 {4009, 4007, 40, 30, "Tools >"},
                 {4011, 4010, 30, 20, "Quit"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.text);
    std::vector<std::uint32_t> shown[2];
    for (int i = 0; i < 2; ++i) {
      VFoundation::VImage image;
      ASSERT_TRUE(image.LoadTargaResource(i == 0 ? b.up : b.down));
      // Ink stands out from the picture's ground, its most frequent brightness.
      std::vector<int> lumas;
      std::map<int, int> counts;
      // Two pixels on every side are skipped, so the lines of the border do not count as ink.
      for (int y = 2; y < image.GetHeight() - 2; ++y)
        for (int x = 2; x < image.GetWidth() - 2; ++x) {
          const std::uint32_t p = image.GetPixel(x, y);
          shown[i].push_back(p);
          // Weighted brightness from 0 to 255, in whole numbers: white gives 255 * (299 + 587 +
          // 114) / 1000 = 255. Red is in bits 16 to 23 of the pixel.
          lumas.push_back((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
          ++counts[lumas.back()];
        }
      const int ground =
          std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
      // The length of one row in lumas, which turns an index back into a column: with a picture 24
      // wide, inner is 20 and k = 45 gives x = 5. The start values of left and right make the
      // width negative when no ink is found, so an empty picture fails.
      const int inner = image.GetWidth() - 4;
      int ink = 0, left = inner, right = -1;
      for (std::size_t k = 0; k < lumas.size(); ++k) {
        // The difference counts in both directions: with a ground of 190, brightness 130 and 250
        // are ink and 131 is not.
        if (std::abs(lumas[k] - ground) < 60) continue;
        const int x = static_cast<int>(k) % inner;
        ++ink;
        left = std::min(left, x);
        right = std::max(right, x);
      }
      EXPECT_GE(ink, b.minInk) << (i == 0 ? "up" : "down");
      EXPECT_GE(right - left + 1, b.minWidth) << (i == 0 ? "up" : "down");
    }
    EXPECT_NE(shown[0], shown[1]) << "pressed looks like released";
  }
}

TEST_F(ConfigWindowTest, BuildShowsArtworkListsAndAnEmptyTable) {
  ConfigWindow w(options_);
  CVstWrapperUI* ui = w.ui;
  win::RECT client{};
  win::GetClientRect(ui->GetMainWindow(), &client);
  // The client area, without frame or title bar. The coordinates used below are client coordinates
  // as well.
  EXPECT_EQ(client.right, 888);
  EXPECT_EQ(client.bottom, 515);
  // The background's title band where no control lies, and each button's up picture at its corner.
  EXPECT_EQ(w.Pixel(3, 3), ConfigWindow::ArtPixel(4001));
  EXPECT_EQ(w.Pixel(600, 10), ConfigWindow::ArtPixel(4001));
  // Gives each button's id, its corner in the client area and the picture it shows when released.
  // The pixel compared lies one in from the corner, so a shifted button or one drawn pressed would
  // show up.
  const struct {
    int id, x, y, up;
    const char* text;
  } buttons[] = {{2000, 9, 25, 4008, "Detect and wrap VST plug-ins..."},
                 {2001, 398, 61, 4004, "+"},
                 {2002, 419, 61, 4005, "-"},
                 {2003, 778, 25, 4009, "Tools >"},
                 {2004, 355, 489, 4011, "Quit"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(w.Pixel(b.x + 1, b.y + 1), ConfigWindow::ArtPixel(static_cast<unsigned>(b.up)));
    ASSERT_NE(ui->GetButton(b.id), nullptr);
    EXPECT_STREQ(ui->GetButton(b.id)->GetText().CString(), b.text);
  }
  // The whole list is compared, so building the window may log nothing beyond the greeting.
  EXPECT_EQ(w.Messages(),
            (std::vector<std::string>{std::string("Welcome to Rendaro Adapter ") + pelorin::kVersion + ".",
                                      "Please quit any host applications before you attempt",
                                      "to detect and / or wrap your VSTs!"}));
  // The default search paths, listed: folders that exist.
  ASSERT_EQ(ui->GetSearchPathList()->GetLineCount(), static_cast<std::int32_t>(ui->SearchPaths().size()));
  for (std::int32_t line = 0; line < ui->GetSearchPathList()->GetLineCount(); ++line) {
    const std::string path = ui->GetSearchPathList()->GetLineText(line);
    EXPECT_EQ(path, ui->SearchPaths()[static_cast<std::size_t>(line)]);
    EXPECT_TRUE(fs::is_directory(path)) << path;
    EXPECT_NE(path, programs_ + "/Vstplugins") << "there is no such folder beside the program";
  }
  // The table: ten columns with their titles in order, no slider without records.
  VCtrl::CtrlTableView* table = ui->GetTable();
  std::vector<std::string> titles;
  // Titles are fetched by column id, so this loop does not check the order on screen. Id 1004 is
  // left out because that column exists in the helper but is not added to the table.
  for (std::int32_t id : {1000, 1001, 1002, 1003, 1005, 1006, 1008, 1009, 1010, 1007})
    titles.push_back(ui->GetTableHelper()->Column(id)->GetHeaderCell()->GetTitle().CString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Display name", "Wrap", "MIDI", "Type", "Vendor", "Version", "Ins",
                                              "Outs", "CanMono", "File"}));
  EXPECT_EQ(table->GetColumns()->Count(), 10);
  EXPECT_FALSE(table->GetVerticalSlider()->IsVisible());
  EXPECT_EQ(table->GetRowCount(), 0);
}

TEST_F(ConfigWindowTest, RowsShowTheirStateInColourAndHideWhatAnInvalidRecordLacks) {
  // One record for each colour, chosen to show which state wins: Echo is an instrument but black
  // because it is not wrapped, and Flanger is grey because it is invalid, although it is marked
  // for wrapping.
  Store({Record("Bass", 1, 1, 1), Record("Chorus", 1, 1, 0, 1), Record("Delay", 1, 1), Record("Echo", 1, 0, 1),
         Record("Flanger", 0, 1)});
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  const struct {
    const char* name;
    std::uint32_t colour;  // COLORREF
  } rows[] = {{"Bass", win::RGB(0, 180, 34)},
              {"Chorus", win::RGB(0, 140, 140)},
              {"Delay", win::RGB(0, 0, 215)},
              {"Echo", win::RGB(0, 0, 0)},
              {"Flanger", win::RGB(120, 120, 120)}};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(rows[row].name);
    auto* text = static_cast<VFoundation::VText*>(
        helper->ValueForCell(w.ui->GetTable(), helper->Column(CVstWrapperTableHelper::kDisplayName), row));
    // A null value has to end the test here, because the next lines read through the pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), rows[row].name);
    EXPECT_EQ(text->GetColour().ToCOLORREF(), rows[row].colour);
  }
  // Valid: every field; invalid: only name, wrap and file.
  const struct {
    int column;
    const char* valid;
    const char* invalid;
  } cells[] = {{1000, "Delay", "Flanger"},
               {1001, "Yes", "No"},  // no wrapper exists for a plug-in that did not load
               {1002, "No", " - "},
               {1003, "Effect", " - "},
               {1005, "Acme", " - "},
               {1006, "7", " - "},
               {1007, "/plugins/Delay.so", "/plugins/Flanger.so"},
               {1008, "2", " - "},
               {1009, "2", " - "},
               {1010, "No", " - "}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.column);
    // Row 2 is Delay, the valid record, and row 4 is Flanger, the invalid one. Cells with nothing
    // to show hold " - " and not an empty text.
    EXPECT_EQ(Cell(w.ui, c.column, 2), c.valid);
    EXPECT_EQ(Cell(w.ui, c.column, 4), c.invalid);
  }
  EXPECT_EQ(Cell(w.ui, 1003, 0), "Instrument");
  EXPECT_EQ(Cell(w.ui, 1000, 5), "<none>") << "nothing below the last record";
  // The rows are drawn in their colour: some text pixel of row 2's name is blue.
  const auto picture = w.Picture();
  // Snapshot pixels are 0xRRGGBB, so blue 215 is 0x0000D7 here, while the same colour as a
  // COLORREF is 0xD70000. One exact match is enough, since smoothed glyph edges may have other
  // shades.
  bool blue = false;
  for (int x = 12; x < 140 && !blue; ++x)
    for (int y = ConfigWindow::RowY(2) - 6; y < ConfigWindow::RowY(2) + 6 && !blue; ++y)
      blue = picture.At(x, y) == 0x0000D7;
  EXPECT_TRUE(blue);
}

TEST_F(ConfigWindowTest, EditingBeginsOnlyInEditableColumnsAndPresetsTheEditors) {
  CVstPluginInfo bass = Record("Bass", 1, 1, 1);
  // A vendor that differs from the display name shows which field the text box was filled from.
  bass.vendorName = "Lowend";
  bass.canMono = 1;
  Store({bass});
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  const struct {
    int column;
    bool begins;
    const char* text;  // the text box's text after the preset
  } cases[] = {{1000, true, "Bass"},  {1001, true, "Bass"},   {1002, true, "Bass"},  {1003, true, "Bass"},
               {1004, true, "Bass"},  {1005, true, "Lowend"}, {1006, false, "Bass"}, {1007, false, "Bass"},
               {1008, false, "Bass"}, {1009, false, "Bass"},  {1010, true, "Bass"}};
  // The cases share one text box, so their order matters. Column 1005 leaves "Lowend" in it, and
  // the refused column 1006 must show "Bass" again: the preset happens even when editing does not
  // begin.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(helper->BeginEditCell(w.ui->GetTable(), helper->Column(c.column), 0), c.begins);
    EXPECT_STREQ(helper->TextBox()->GetText().CString(), c.text);
  }
  // The combo boxes still hold what the loop preset. Index 1 is "Yes", or "Instrument" for 1003,
  // and the MIDI box stays at 0 because Bass is no MIDI effect.
  EXPECT_EQ(helper->ComboBox(1001)->GetSelectedIndex(), 1);
  EXPECT_EQ(helper->ComboBox(1002)->GetSelectedIndex(), 0);
  EXPECT_EQ(helper->ComboBox(1003)->GetSelectedIndex(), 1);
  EXPECT_EQ(helper->ComboBox(1010)->GetSelectedIndex(), 1);
  EXPECT_FALSE(helper->BeginEditCell(w.ui->GetTable(), helper->Column(1000), 1)) << "below the last record";
}

TEST_F(ConfigWindowTest, ColumnsCarryTheirWidthsEditorsAndEditability) {
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  const struct {
    int id;
    int width;
    int maxWidth;  // 10000: the default
    bool editable;
    const char* items;  // the combo box's items, "" for the text box, null for none
  } columns[] = {{1000, 140, 140, true, ""},        {1001, 40, 10000, true, "No|Yes"},
                 {1002, 40, 10000, true, "No|Yes"}, {1003, 70, 10000, true, "Effect|Instrument"},
                 {1004, 0, 10000, true, "No|Yes"},  {1005, 130, 10000, true, ""},
                 {1006, 0, 10000, false, nullptr},  {1007, 305, 305, false, nullptr},
                 {1008, 35, 10000, false, nullptr}, {1009, 35, 10000, false, nullptr},
                 {1010, 60, 10000, true, "No|Yes"}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.id);
    VCtrl::CtrlTableColumn* column = helper->Column(c.id);
    ASSERT_NE(column, nullptr);
    // The lookup has to work both ways, from id to column and from column to id.
    EXPECT_EQ(helper->ColumnIdOf(column), c.id);
    EXPECT_EQ(column->GetSize().width, c.width);
    EXPECT_EQ(column->GetMaxWidth(), c.maxWidth);
    EXPECT_EQ(column->IsEditable(), c.editable);
    // Null means that the column has no editor, an empty string the shared text box, and any other
    // text a combo box belonging to that column.
    if (!c.items) {
      EXPECT_EQ(column->GetEditCtrl(), nullptr);
    } else if (!*c.items) {
      EXPECT_EQ(column->GetEditCtrl(), helper->TextBox());
    } else {
      VCtrl::CtrlComboBox* box = helper->ComboBox(c.id);
      ASSERT_EQ(column->GetEditCtrl(), box);
      std::string items;
      for (int i = 0; i < box->GetItemCount(); ++i) {
        // The item text is read through the selection, so this loop leaves the last item selected
        // in every box it visits.
        box->SelectIndex(i);
        items += (i ? "|" : "") + std::string(box->GetSelectedText());
      }
      EXPECT_EQ(items, c.items);
    }
  }
  EXPECT_EQ(w.ui->GetTable()->GetColumns()->IndexOfObject(helper->Column(1004)), -1) << "force validation is not shown";
  // The text box edits on a single press, in black on white.
  VCtrl::CtrlTextBoxStyle* style = helper->TextBox()->GetTextBoxStyle();
  ASSERT_NE(style, nullptr);
  // Compared for equality, so any further flag on the style would fail as well.
  EXPECT_EQ(style->GetFlags(), VCtrl::kTextBoxEditable | VCtrl::kTextBoxSingleClickEdit);
  EXPECT_EQ(style->GetTextColour().ToCOLORREF(), win::RGB(0, 0, 0));
  EXPECT_EQ(style->GetBackgroundColour().ToCOLORREF(), win::RGB(255, 255, 255));
  EXPECT_TRUE(helper->TextBox()->IsEnabled());
}

// The width a text takes in the table's font.
int TextWidth(const char* text) {
  // A memory device context is enough for measuring, so no window is needed. The font has to be
  // set before the extent is taken, and the context ended before its device context is deleted.
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  VCtrl::GraphicsContext context;
  context.Begin(nullptr, dc);
  context.SetFont(VCtrl::GetDefaultFont());
  VFoundation::SSize size{};
  context.GetTextExtent(text, size);
  context.End();
  win::DeleteDC(dc);
  return size.width;
}

// Every column's title, and every text of the set a column shows, fits the column with
// room on both sides: drawn 2 pixels in, it ends at least 3 pixels before the line.
TEST_F(ConfigWindowTest, TitlesAndCellTextsFitTheirColumns) {
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  struct Case {
    int id;
    std::vector<const char*> texts;  // the title first
  };
  // Names, vendors and file paths can have any length, so for those columns just the title, and
  // for the vendor "(unknown)", is measured. Column 1006 is missing because its width is 0.
  const Case cases[] = {
      {1000, {"Display name"}},
      {1001, {"Wrap", "Yes", "No", " - "}},
      {1002, {"MIDI", "Yes", "No", " - "}},
      {1003, {"Type", "Instrument", "Effect", " - "}},
      {1005, {"Vendor", "(unknown)"}},
      {1008, {"Ins", "888", " - "}},
      {1009, {"Outs", "888", " - "}},
      {1010, {"CanMono", "Yes", "No", " - "}},
      {1007, {"File"}},
  };
  int total = 0;
  for (const Case& c : cases) {
    const int width = helper->Column(c.id)->GetSize().width;
    total += width;
    for (const char* text : c.texts) {
      SCOPED_TRACE(std::to_string(c.id) + " \"" + text + "\"");
      // Without this check a text measured as zero wide would pass the next line unnoticed.
      EXPECT_GT(TextWidth(text), 0);
      // A column 35 wide, such as "Ins", therefore has room for a text of at most 30 pixels.
      EXPECT_LE(2 + TextWidth(text) + 3, width);
    }
  }
  // The columns fill the table beside its slider, as before.
  EXPECT_EQ(total, 869 - 14);
}

TEST_F(ConfigWindowTest, AClickOnAFileCellSelectsTheRowWithoutAnEditor) {
  Store({Record("Bass", 1, 1), Record("Delay", 1, 1)});
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  // No row counts as selected in the helper until it has been asked about a cell. The table keeps
  // its own selection, which the click below sets.
  EXPECT_EQ(helper->SelectedRow(), -1);
  w.Click(ConfigWindow::ColumnX(1007), ConfigWindow::RowY(1));
  EXPECT_EQ(w.ui->GetTable()->GetSelectedRow(), 1);
  // The buffer starts as zeros, so if no class name is written it compares as an empty text and
  // not as "EDIT".
  char name[16] = {};
  win::GetClassName(win::GetFocus(), name, sizeof name);
  EXPECT_STRNE(name, "EDIT");
  // The table asks its delegate only about editable columns; asked about a file cell, the
  // helper takes the row as its own selection.
  EXPECT_FALSE(helper->BeginEditCell(w.ui->GetTable(), helper->Column(1007), 1));
  EXPECT_EQ(helper->SelectedRow(), 1);
  // A second refused cell in another row shows that the helper's selection follows each request,
  // including one that begins no edit.
  EXPECT_FALSE(helper->BeginEditCell(w.ui->GetTable(), helper->Column(1006), 0));
  EXPECT_EQ(helper->SelectedRow(), 0);
}

TEST_F(ConfigWindowTest, AClickBelowTheLastRecordOpensNoEditorAndChangesNoRecord) {
  Store({Record("Alpha", 1, 1), Record("Beta", 1, 1)});
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  for (int column : {1000, 1005, 1001}) {
    SCOPED_TRACE(column);
    // The two records fill rows 0 and 1, so row 4 is empty table space. The columns tried are two
    // that edit in the text box and one with a combo box.
    w.SingleClick(ConfigWindow::ColumnX(column), ConfigWindow::RowY(4));
    // An editor is attached to a parent while it is in use, so a null parent means that it was not
    // opened.
    EXPECT_EQ(helper->TextBox()->GetParent(), nullptr);
    EXPECT_EQ(helper->ComboBox(1001)->GetParent(), nullptr);
    char name[16] = {};
    win::GetClassName(win::GetFocus(), name, sizeof name);
    EXPECT_STRNE(name, "EDIT");
    // Typing and Return are sent although no editor is open, to prove that the keys reach no
    // record by another way.
    w.Type("Renamed");
    w.Key(win::VK_RETURN, "\r");
  }
  // Beta is the last record, the one that would be changed if a row past the end were taken as the
  // last row. Both the list in memory and the stored record are checked.
  const CVstPluginInfo& beta = w.ui->Database()[1];
  EXPECT_EQ(beta.friendlyName, "Beta");
  EXPECT_EQ(beta.vendorName, "Acme");
  EXPECT_EQ(beta.doWrapping, 1);
  const CVstPluginInfo saved = configtest::LoadRecord("Beta");
  EXPECT_EQ(saved.friendlyName, "Beta");
  EXPECT_EQ(saved.vendorName, "Acme");
}

TEST_F(ConfigWindowTest, FieldSettersRewriteTheWrapperAndSaveOnlyWhatTheyMay) {
  Store({Record("Delay", 1, 1)});
  ConfigWindow w(options_);
  CVstWrapperUI* ui = w.ui;
  ASSERT_TRUE(fs::exists(Wrapper("Delay")));
  // Names need at least two characters, counted as characters and not bytes: the two bytes C3 A9
  // are one UTF-8 character and are refused. Separators, line breaks and tabs are accepted
  // unchanged.
  const struct {
    const char* name;
    const char* text;
    bool taken;
  } names[] = {{"one character", "X", false},  {"one two-byte character", "\xC3\xA9", false},
               {"two characters", "Ab", true}, {"a path", "../Evil", true},
               {"a backslash", "a\\b", true},  {"a line break", "Two\nLines", true},
               {"a tab", "Tab\there", true},   {"a longer name", "Delay Deluxe", true}};
  // Listings of the plug-ins folder and of its parent, taken before any renaming. A name such as
  // "../Evil" used as a path would add a file to one of them.
  const std::vector<std::string> filesBefore = FilesIn(plugins_);
  const std::vector<std::string> besideBefore = FilesIn(plugins_ + "/..");
  // Carries the last accepted name forward, since a refused one must leave the previous value in
  // place. The refused cases come first, so the vendor is still "Acme" when they are checked.
  std::string expected = "Delay";
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    ui->SetFriendlyName(0, n.text);
    ui->SetVendorName(0, n.text);
    if (n.taken) expected = n.text;
    EXPECT_EQ(ui->Database()[0].friendlyName, expected);
    EXPECT_EQ(ui->Database()[0].vendorName, n.taken ? expected : "Acme");
    // The record is still looked up as "Delay": the setters change the display name, while the
    // original name remains the key in the database and the name of the wrapper files.
    CVstPluginInfo saved = configtest::LoadRecord("Delay");
    EXPECT_EQ(saved.friendlyName, expected) << "saved under the unchanged original name";
    EXPECT_EQ(saved.vendorName, ui->Database()[0].vendorName);
    // The names go into the wrapper, never into its file name.
    EXPECT_EQ(FilesIn(plugins_), filesBefore);
    EXPECT_EQ(FilesIn(plugins_ + "/.."), besideBefore);
    if (n.taken) {
      const std::string companion = testsupport::ReadFile(Wrapper("Delay") + ".rsr");
      EXPECT_NE(companion.find(n.text), std::string::npos);
    }
  }
  // Rows out of range change nothing.
  ui->SetDoWrapping(1, 0);
  ui->SetFriendlyName(-1, "Whatever");
  EXPECT_TRUE(fs::exists(Wrapper("Delay")));
  // Wrap off deletes both files, on writes them again.
  ui->SetDoWrapping(0, 0);
  EXPECT_FALSE(fs::exists(Wrapper("Delay")));
  EXPECT_FALSE(fs::exists(Wrapper("Delay") + ".rsr"));
  EXPECT_EQ(configtest::LoadRecord("Delay").doWrapping, 0);
  ui->SetDoWrapping(0, 1);
  EXPECT_TRUE(fs::exists(Wrapper("Delay")));
  EXPECT_TRUE(fs::exists(Wrapper("Delay") + ".rsr"));
  // The wrapper written anew must contain the edited name, which shows that switching wrapping off
  // and on keeps the record's changes.
  EXPECT_NE(testsupport::ReadFile(Wrapper("Delay") + ".rsr").find("Delay Deluxe"), std::string::npos);
  // These four are checked through the stored record, so each setter has to save by itself,
  // without a separate save step.
  ui->SetCategory(0, 1);
  ui->SetMidiFx(0, 1);
  ui->SetCanMono(0, 1);
  ui->SetForceValidation(0, 1);
  CVstPluginInfo saved = configtest::LoadRecord("Delay");
  EXPECT_EQ(saved.pluginCategory, 1);
  EXPECT_EQ(saved.isMidiFx, 1);
  EXPECT_EQ(saved.canMono, 1);
  EXPECT_EQ(saved.forceValidation, 1);
}

TEST_F(ConfigWindowTest, SearchPathsAreAddedFromTheChooserAndRemovedByTheirLine) {
  const std::string root = testsupport::WinRoot();
  for (const char* folder : {"/vst", "/srv"}) fs::create_directories(root + folder);
  fs::create_directories(programs_ + "/Vstplugins");
  ConfigWindow w(options_);
  CVstWrapperUI* ui = w.ui;
  // SearchPaths() gives access to the window's own list, so this assignment replaces the default
  // paths with a single known one.
  ui->SearchPaths() = {programs_ + "/Vstplugins"};
  // One answer is used for each click of the add button, in this order.
  win::headless::ScriptChooserAnswers({"", "/", root + "/vst", root + "/missing", root + "/srv"});
  for (int i = 0; i < 5; ++i) w.ClickButton(CVstWrapperUI::kAddPathButton);
  const auto shown = win::headless::ChooserHistory();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].title, "Please choose a folder");
  // A cancel and the file-system root add nothing; a folder that does not exist is refused
  // with a word; real folders are kept.
  const std::vector<std::string> expected = {programs_ + "/Vstplugins", root + "/vst", root + "/srv"};
  EXPECT_EQ(ui->SearchPaths(), expected);
  const auto alerts = win::prompts::History();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].caption, "Alert");
  EXPECT_EQ(alerts[0].text, "The folder " + root + "/missing does not exist; it was not added to the search paths.");
  ASSERT_EQ(ui->GetSearchPathList()->GetLineCount(), 3);
  EXPECT_EQ(std::string(ui->GetSearchPathList()->GetLineText(2)), root + "/srv");
  // The stored values are numbered from 0, so SearchPath_1 is the second path, after the
  // Vstplugins folder at 0.
  std::string stored;
  ReadSettingString(kSearchPathsKey, "SearchPath_1", &stored);
  EXPECT_EQ(stored, root + "/vst");

  // Select the second line, remove it.
  w.SingleClick(20, 75 + 15 + 7);
  ASSERT_EQ(ui->GetSearchPathList()->GetSelectedIndex(), 1);
  w.ClickButton(CVstWrapperUI::kRemovePathButton);
  EXPECT_EQ(ui->SearchPaths(), (std::vector<std::string>{programs_ + "/Vstplugins", root + "/srv"}));
  // Emptied first, because ReadSettingString leaves the text untouched when the value is missing
  // and the old one could pass for a new read.
  stored.clear();
  ReadSettingString(kSearchPathsKey, "SearchPath_1", &stored);
  EXPECT_EQ(stored, root + "/srv");
  // "kept" survives only if the value is absent. After a removal the later paths move up one
  // number, so the former last entry has to be deleted and not just overwritten.
  std::string gone = "kept";
  ReadSettingString(kSearchPathsKey, "SearchPath_2", &gone);
  EXPECT_EQ(gone, "kept") << "no third path stored";
}

TEST_F(ConfigWindowTest, RedetectingAPlugInThatNowFailsKeepsTheRowGreyAndNamedAfterItsFile) {
  CVstPluginInfo delay = Record("Delay", 1, 1);
  // The file's name differs from the record's, so the checks below can tell which of the two each
  // field was taken from.
  delay.pathOnDisk = plugins_ + "/../delay_v2.so";
  Store({delay});
  ConfigWindow w(options_);
  // The stand-in probe finds nothing: no FAKE_PROBE_UID.
  w.ui->RedetectSelected();
  ASSERT_EQ(w.ui->Database().size(), 1u);
  const CVstPluginInfo& row = w.ui->Database()[0];
  EXPECT_EQ(row.isValidPlugin, 0);
  // The file name without its folder and ".so" becomes the display name. The original name stays
  // "Delay", since the record and its wrapper are found by it.
  EXPECT_EQ(row.friendlyName, "delay_v2");
  EXPECT_EQ(row.originalName, "Delay") << "its own record";
  EXPECT_EQ(CVstWrapperTableHelper::RowColour(row).ToCOLORREF(), win::RGB(120, 120, 120));
  const std::vector<std::string> messages = w.Messages();
  // Earlier messages, such as the greeting, come first, so the last six are compared. This check
  // keeps the iterator arithmetic within the list.
  ASSERT_GE(messages.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(messages.end() - 6, messages.end()),
            (std::vector<std::string>{"Re-detecting the selected plug-in:", "Delay", "...", "...",
                                      "The plug-in could not be loaded!", "Done."}));
  EXPECT_TRUE(w.HasMessage("The plug-in could not be loaded!"));
  EXPECT_EQ(w.Messages().back(), "Done.");
  EXPECT_EQ(configtest::LoadRecord("Delay").isValidPlugin, 0);
  // A value under this name would mean that the failed plug-in had been saved a second time, under
  // its file's name.
  EXPECT_FALSE(configtest::HasValue("delay_v2.originalName"));
}

// A person has a plug-in examined again because something changed that its file does not
// show (a library it needs was installed, say): later runs take what that examination
// found, without probing the unchanged file, not what an earlier one found.
TEST_F(ConfigWindowTest, ReDetectionRenewsWhatLaterRunsTakeForAnUnchangedFile) {
  const std::string scan = testsupport::WinRoot() + "/scan";
  fs::create_directories(scan);
  testsupport::WriteFile(scan + "/delay.so", "x");
  // With an id set, the fake probe reports a plug-in, so the first unattended run stores a valid
  // record and writes its wrapper.
  setenv("FAKE_PROBE_UID", "77", 1);
  RunOptions unattended;
  unattended.unattended = true;
  unattended.vendor = "FakeVendor";
  unattended.scanFolder = scan;
  PluginDetection(unattended).DetectPlugins(1);
  ASSERT_EQ(configtest::LoadRecord("delay").isValidPlugin, 1);
  ASSERT_TRUE(fs::exists(Wrapper("delay")));
  // Now the plug-in fails to load.
  unsetenv("FAKE_PROBE_UID");
  {
    // The window lives in its own scope, so it is gone before the next run, which can learn of the
    // failure only from what was saved.
    ConfigWindow w(options_);
    w.ui->RedetectSelected();
    ASSERT_EQ(w.ui->Database().size(), 1u);
    EXPECT_EQ(w.ui->Database()[0].isValidPlugin, 0);
  }
  // The fake probe leaves a file at the path in FAKE_PROBE_ARGS when it runs, so the absence of
  // that file proves that no probe was started. The variable is undone at the end of its scope,
  // which is why TearDown does not list it.
  const std::string started = testsupport::WinRoot() + "/probe-started";
  testsupport::ScopedVariable probeArguments("FAKE_PROBE_ARGS", started.c_str());
  PluginDetection(unattended).DetectPlugins(1);
  EXPECT_FALSE(fs::exists(started)) << "the unchanged file was probed again";
  EXPECT_EQ(configtest::LoadRecord("delay").isValidPlugin, 0);
  EXPECT_FALSE(fs::exists(Wrapper("delay")));
}

// Two copies of one plug-in in two folders hold the records Reverb and Reverb_. The second
// is examined again, twice, while its probe fails: each time it keeps its own record, and
// Reverb's record and wrapper stay whole, in the list, the database and after a restart.
TEST_F(ConfigWindowTest, AFailedReDetectionKeepsItsOwnRecordAndNoOtherFilesRecord) {
  const std::string root = testsupport::WinRoot();
  CVstPluginInfo first = Record("Reverb", 1, 1);
  first.pathOnDisk = root + "/one/Reverb.so";
  CVstPluginInfo second = Record("Reverb_", 1, 1);
  // Both records show the same display name, as their files do. They can be told apart only by
  // original name and path.
  second.friendlyName = "Reverb";
  second.pathOnDisk = root + "/two/Reverb.so";
  Store({first, second});
  ConfigWindow w(options_);
  // The second attempt starts from the failed state the first one saved, so a name changed by
  // mistake on the first would lead to the wrong record on the second.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // The row is looked up by path each time, so the test does not depend on the order of the list
    // or on names that look alike.
    std::int32_t row = -1;
    for (std::size_t i = 0; i < w.ui->Database().size(); ++i)
      if (w.ui->Database()[i].pathOnDisk == second.pathOnDisk) row = static_cast<std::int32_t>(i);
    ASSERT_GE(row, 0);
    w.ui->GetTable()->SelectRow(row);
    // The stand-in probe finds nothing: no FAKE_PROBE_UID.
    w.ui->RedetectSelected();
    ASSERT_EQ(w.ui->Database().size(), 2u);
    const CVstPluginInfo& failed = w.ui->Database()[static_cast<std::size_t>(row)];
    EXPECT_EQ(failed.originalName, "Reverb_");
    EXPECT_EQ(failed.friendlyName, "Reverb") << "named after its file";
    EXPECT_EQ(failed.isValidPlugin, 0);
    EXPECT_FALSE(fs::exists(Wrapper("Reverb_"))) << "a wrapper of a plug-in that does not load";
    EXPECT_TRUE(fs::exists(Wrapper("Reverb")));
    EXPECT_TRUE(fs::exists(Wrapper("Reverb") + ".rsr"));
    // Read from the database and not from the window, so damage to the other record would be seen
    // even if the list in memory were still right.
    const CVstPluginInfo stored = configtest::LoadRecord("Reverb");
    EXPECT_EQ(stored.pathOnDisk, first.pathOnDisk);
    EXPECT_EQ(stored.isValidPlugin, 1);
    EXPECT_EQ(stored.doWrapping, 1);
  }
  // A restart reads both records.
  std::vector<std::string> names;
  for (const CVstPluginInfo& record : ReadPluginDatabase())
    names.push_back(record.originalName + " " + record.pathOnDisk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Reverb " + first.pathOnDisk, "Reverb_ " + second.pathOnDisk}));
}

// Records of an older database whose names hold path separators are moved to clean names
// when the window reads them; no wrapper path of theirs, written or removed, leads out of
// the plug-ins folder (a folder VWx in it would lead "VWx/../../victim.dpm" beside it).
TEST_F(ConfigWindowTest, RecordNamesOfAnOlderDatabaseAreCleanedAndTheirWrappersStayInTheFolder) {
  struct Case {
    const char* stored;
    const char* clean;
  };
  // Each slash and backslash becomes an underscore, while dots are kept. When the result is
  // already the name of another record, an underscore is added: "../victim" gives ".._victim",
  // which is taken, and so ends as ".._victim_".
  const Case cases[] = {{"x/../../victim", "x_.._.._victim"},
                        {"../victim", ".._victim_"},  // ".._victim" is another record's
                        {"a\\b", "a_b"}};
  const std::string outside = fs::path(plugins_).parent_path().string();
  // The folder makes a path such as VWx/../../victim.dpm resolvable. Without it such a path would
  // fail by itself and the test would prove nothing.
  fs::create_directories(plugins_ + "/VWx");
  for (const char* file : {"/victim.dpm", "/victim.dpm.rsr"})
    ASSERT_TRUE(testsupport::WriteFile(outside + file, "keep"));
  // Occupies the cleaned form of "../victim" beforehand, to bring about the clash.
  CVstPluginInfo other = Record(".._victim", 1, 0);
  other.Save();
  for (const Case& c : cases) {
    CVstPluginInfo record = Record(c.stored, 1, 1);
    record.Save();
  }
  ConfigWindow w(options_);
  ASSERT_EQ(w.ui->Database().size(), std::size(cases) + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_FALSE(configtest::HasValue(std::string(c.stored) + ".originalName")) << "the old values are gone";
    const CVstPluginInfo moved = configtest::LoadRecord(c.clean);
    EXPECT_EQ(moved.originalName, c.clean);
    // Only the record's name is cleaned. The path has to stay as stored, because it says where the
    // plug-in's file is.
    EXPECT_EQ(moved.pathOnDisk, "/plugins/" + std::string(c.stored) + ".so");
  }
  // Wrap on and off for every row, then every wrapper removed, the records kept.
  for (std::int32_t row = 0; row < static_cast<std::int32_t>(w.ui->Database().size()); ++row) {
    // On and then off makes each row both write and delete its files, so either operation going to
    // a wrong path would overwrite or remove the files outside.
    w.ui->SetDoWrapping(row, 1);
    w.ui->SetDoWrapping(row, 0);
  }
  win::headless::SetMenuChooser(win::headless::ChooseId(3));
  win::prompts::ScriptAnswers({win::IDNO});
  w.ClickButton(CVstWrapperUI::kToolsButton);
  for (const char* file : {"/victim.dpm", "/victim.dpm.rsr"})
    EXPECT_EQ(testsupport::ReadFile(outside + file), "keep") << file;
  // Nothing but the folder made above is left, so the wrappers written under the cleaned names
  // were removed as well.
  EXPECT_EQ(FilesIn(plugins_), (std::vector<std::string>{"VWx"}));
}

TEST_F(ConfigWindowTest, RedetectingBelowTheLastRowWorksOnTheLastRecordAndNothingWithoutRecords) {
  // Both records start invalid and unwrapped, so any change to one of them comes from the
  // re-detection.
  Store({Record("Alpha", 0, 0), Record("Beta", 0, 0)});
  setenv("FAKE_PROBE_UID", "99", 1);
  setenv("FAKE_PROBE_NAME", "Renamed", 1);
  setenv("FAKE_PROBE_VENDOR", "Acme", 1);
  ConfigWindow w(options_);
  // A click below the last row selects a row the list does not have.
  w.Click(ConfigWindow::ColumnX(1007), ConfigWindow::RowY(5));
  // The table accepts a row past the end, so its selection cannot be used as an index as it
  // stands. RedetectSelected turns row 5 into the last record, row 1.
  ASSERT_EQ(w.ui->GetTable()->GetSelectedRow(), 5);
  w.ui->RedetectSelected();
  const CVstPluginInfo& beta = w.ui->Database()[1];
  EXPECT_EQ(beta.isValidPlugin, 1);
  EXPECT_EQ(beta.originalName, "Beta") << "the selected record's name is kept";
  // A successful re-detection switches wrapping on, although the record was stored with it off,
  // and writes the wrapper.
  EXPECT_EQ(beta.doWrapping, 1);
  EXPECT_TRUE(fs::exists(Wrapper("Beta")));
  EXPECT_EQ(w.ui->Database()[0].isValidPlugin, 0) << "the first record is untouched";
  EXPECT_TRUE(w.HasMessage("The plug-in was succesfully detected!"));

  // Item 3 removes all wrappers and the answer Yes clears the records too, which empties the list
  // for the last check.
  win::headless::SetMenuChooser(win::headless::ChooseId(3));
  win::prompts::ScriptAnswers({win::IDYES});
  w.ClickButton(CVstWrapperUI::kToolsButton);
  ASSERT_TRUE(w.ui->Database().empty());
  // With an empty list there is no last record to fall back on. An unchanged message count shows
  // that the command ended before its first message.
  const std::size_t lines = w.Messages().size();
  w.ui->RedetectSelected();
  EXPECT_EQ(w.Messages().size(), lines) << "nothing to examine";
}

TEST_F(ConfigWindowTest, ToolsMenuOffersThreeItemsAndRemovesAllWrappersAsAnswered) {
  Store({Record("Bass", 1, 1, 1), Record("Delay", 1, 1)});
  // A file the wrappers share, present as soon as the first is made. It is removed together with
  // the last wrapper and not with a single one.
  const std::string library = CVstWrapperPluginMaker::SharedLibraryPath(plugins_);
  EXPECT_TRUE(fs::exists(library));
  ConfigWindow w(options_);
  win::headless::SetMenuChooser(win::headless::ChooseId(3));
  // The menu and the question both run inside the click, so their answers have to be ready before
  // it.
  win::prompts::ScriptAnswers({win::IDNO});
  w.ClickButton(CVstWrapperUI::kToolsButton);
  const auto menus = win::headless::MenuHistory();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 3u);
  EXPECT_EQ(menus[0].items[0].text, "Detect new VST plug-ins");
  EXPECT_EQ(menus[0].items[1].text, "Re-detect and wrap selected VST plug-in");
  EXPECT_EQ(menus[0].items[2].text, "Remove all wrappers");
  // Ids count from 1, so the ChooseId(3) above picks the third item, index 2.
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(menus[0].items[i].id, i + 1);
  const auto boxes = win::prompts::History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Remove All Wrappers");
  EXPECT_EQ(boxes[0].text, "Reset the wrapper database?");
  // No: every file gone, every record kept, and Wrap says what is on disk, in the table
  // and after a restart.
  for (const char* name : {"Bass", "Delay"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::exists(Wrapper(name)));
    EXPECT_FALSE(fs::exists(Wrapper(name) + ".rsr"));
    // The stored value must change along with the files; otherwise the table would offer as
    // wrapped what is no longer on disk.
    EXPECT_EQ(configtest::LoadRecord(name).doWrapping, 0);
  }
  ASSERT_EQ(w.ui->Database().size(), 2u);
  for (std::int32_t row = 0; row < 2; ++row) EXPECT_EQ(Cell(w.ui, CVstWrapperTableHelper::kWrap, row), "No") << row;
  for (const CVstPluginInfo& record : ReadPluginDatabase()) EXPECT_EQ(record.doWrapping, 0) << record.originalName;
  // Nothing is left that no wrapper needs.
  EXPECT_FALSE(fs::exists(library));

  // Yes: the records leave the registry and the list.
  win::prompts::ScriptAnswers({win::IDYES});
  // The menu chooser set earlier still picks item 3, so only the answer to the question had to be
  // supplied again.
  w.ClickButton(CVstWrapperUI::kToolsButton);
  EXPECT_TRUE(w.ui->Database().empty());
  EXPECT_FALSE(configtest::HasValue("Bass.originalName"));
  EXPECT_FALSE(configtest::HasValue("Delay.pathOnDisk"));
  // The selection goes back to row 0 even though no row is left, so code reading it still has to
  // check for an empty list.
  EXPECT_EQ(w.ui->GetTable()->GetSelectedRow(), 0);

  // Closing the menu without a choice does nothing.
  win::headless::SetMenuChooser(nullptr);
  const std::size_t lines = w.Messages().size();
  w.ClickButton(CVstWrapperUI::kToolsButton);
  EXPECT_EQ(w.Messages().size(), lines);
  // Two questions in total, from the two removals; closing the menu added none.
  EXPECT_EQ(win::prompts::History().size(), 2u);
}

TEST_F(ConfigWindowTest, QuitClosesTheWindowAndEndsTheLoop) {
  ConfigWindow w(options_);
  // The button's point is in client coordinates, while the simulated click takes screen
  // coordinates.
  const win::POINT quit = w.Screen(ConfigWindow::ButtonPoint(CVstWrapperUI::kQuitButton).x,
                                   ConfigWindow::ButtonPoint(CVstWrapperUI::kQuitButton).y);
  win::headless::Click(quit.x, quit.y);
  // The pump stops at the quit message the closing window leaves.
  win::headless::RunUntilIdle();
  EXPECT_FALSE(w.ui->IsOpen());
  EXPECT_FALSE(win::IsWindow(w.ui->GetMainWindow()));
  win::MSG msg{};
  // The filter admits nothing but the quit message, which has to be in the queue still after the
  // pump has stopped. It is taken out here so that it cannot end the message loop of a later test.
  ASSERT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
  // The value of the quit message is the program's exit code; 0 means a normal end.
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace

namespace {

TEST(SplashTest, ShowsItsBitmapCentredAndLeavesNothingBehind) {
  win::headless::Reset();
  // Counted before the splash exists and compared at the end, so any window it leaves behind is
  // noticed, not just its main one.
  const long before = win::headless::LiveWindows();
  // Declared outside the inner scope, because the handle is tested again after the splash has been
  // destroyed.
  win::HWND shown = nullptr;
  {
    CZanSplash splash(win::GetModuleHandle(nullptr));
    shown = splash.GetWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(shown));
    win::RECT rect{};
    win::GetWindowRect(shown, &rect);
    EXPECT_EQ(rect.right - rect.left, 580);
    EXPECT_EQ(rect.bottom - rect.top, 255);
    // Half of the remaining screen width lies on the left. Only the horizontal position is
    // checked.
    EXPECT_EQ(rect.left, (win::GetSystemMetrics(win::SM_CXSCREEN) - 580) / 2);
    char title[64] = {};
    win::GetWindowText(shown, title, sizeof title);
    EXPECT_STREQ(title, "") << "no caption";
    // Painted at once: the picture's own pixels, not the dialog's face.
    const win::headless::Picture picture = win::headless::Snapshot(shown);
    ASSERT_EQ(picture.width, 580);
    win::HBITMAP bitmap = win::LoadBitmap(win::GetModuleHandle(nullptr), win::MAKEINTRESOURCE(120));
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    // Both outer corners and the middle of the 580 by 255 picture, so a bitmap that is shifted,
    // cut off or scaled is likely to differ at one of them.
    for (const win::POINT p : {win::POINT{0, 0}, win::POINT{290, 127}, win::POINT{579, 254}}) {
      const win::COLORREF ref = win::GetPixel(dc, p.x, p.y);
      // Swaps red and blue, since a COLORREF is 0xBBGGRR and a snapshot pixel 0xRRGGBB: 0xD70000
      // becomes 0x0000D7.
      EXPECT_EQ(picture.At(p.x, p.y), ((ref & 0xFFu) << 16) | (ref & 0xFF00u) | ((ref >> 16) & 0xFFu));
    }
    // The old bitmap has to be put back first, because a bitmap still selected into a device
    // context cannot be deleted.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  EXPECT_FALSE(win::IsWindow(shown));
  EXPECT_EQ(win::headless::LiveWindows(), before);
}

}  // namespace
