/*
 * Drives a table view, its columns and its style through their public calls and through a scripted
 * root window, then checks geometry, selection, scrolling, painting and cell editing. Table builds
 * a view with its data source, delegate and listener, and Editing adds a probe as the first
 * column's edit control. The probes record what reaches them as short strings, so a test can
 * compare the order of calls as well as their number. Expected numbers rest on rows 15 pixels
 * high, a 15 pixel header and 10 pixel sliders. Capture, focus and the style registry outlive a
 * single test, so the fixture clears them after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeaderCell.h"
#include "CtrlTableHeaderView.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "FoundationLibrary.h"
#include "VException.h"
#include "VObjectArray.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/rects.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "support/table_probes.h"
#include "virtual_place.h"
#include "win/input.h"
#include "win/testing/prompts.h"

using namespace VCtrl;
using ctrltest::EditProbe;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kGreenPaper;
using ctrltest::Listener;
using ctrltest::RectText;
using ctrltest::TableDelegate;
using ctrltest::TableSource;

namespace {

class TableViewTest : public testing::Test {
 protected:
  // Runs before each test in the same process, so both initialisers have to accept being called
  // again.
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  // Capture and focus are global and would otherwise still name controls of the finished test. The
  // registry holds a reference to the styles in it, so clearing it is what lets them go.
  void TearDown() override {
    SetCaptureCtrl(nullptr);
    SetFocusCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// A table with `widths.size()` columns under a plain parent, created at (0, 0, width, height).
struct Table {
  // Columns are added before Create, so the view lays them out when it is created. A negative
  // flags value builds the view with a null style. The closing SelectRow(0) can itself notify the
  // delegate, so the recorded changes are cleared and a test starts from row 0 with an empty log.
  Table(std::int32_t rows, std::int32_t flags, SSize size = {200, 200}, std::vector<std::int32_t> widths = {60, 80})
      : source(rows) {
    parent.SetFrame(0, 0, 400, 400);
    CtrlTableViewStyle* style = flags >= 0 ? new CtrlTableViewStyle(static_cast<std::uint32_t>(flags)) : nullptr;
    table = new CtrlTableView(style);
    // The view keeps its own reference to the style, so the maker's reference is dropped here.
    if (style) style->Release();
    for (std::size_t i = 0; i < widths.size(); ++i) {
      auto* column = new CtrlTableColumn();
      column->SetTitle(("Col" + std::to_string(i)).c_str());
      column->SetWidth(widths[i]);
      table->AddColumn(column);
      columns.push_back(column);
      // The view now owns the column. The pointers in columns are borrowed and are valid only as
      // long as the view keeps its columns.
      column->Release();
    }
    table->SetDataSource(&source);
    table->SetDelegate(&delegate);
    table->Create(9, {{0, 0}, size}, &parent, &listener);
    table->SelectRow(0);
    delegate.changes.clear();
  }
  // Drops the reference from new. The parent may still hold the view as a child, and in that case
  // the view lives until the parent member is destroyed.
  ~Table() { table->Release(); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Members are destroyed from the last to the first, so parent, with a view it may still hold,
  // goes before listener, delegate and source. Keep these three above parent, because the view
  // points at them.
  TableSource source;
  TableDelegate delegate;
  Listener listener;
  ctrltest::Probe parent{"parent"};
  CtrlTableView* table = nullptr;
  std::vector<CtrlTableColumn*> columns;
};

// Row counts are whole rows of 15 pixels: with a header 185 / 15 gives 12, with a horizontal
// slider as well 175 / 15 gives 11, and with no parts 200 / 15 gives 13. Without a style the count
// is also 13, the whole height, although the column is only 190 high.
TEST_F(TableViewTest, CreatePlacesTheHeaderSlidersAndColumnsByTheStyle) {
  struct Case {
    const char* name;
    std::int32_t flags;  // -1: no style
    std::int32_t visible;
    const char* header;  // "" when not placed
    const char* vertical;
    const char* horizontal;
    const char* column;  // the second column
  };
  const std::vector<Case> cases = {
      {"header and vertical slider", 48, 12, "0,0,200,15", "190,15,10,185", "", "60,15,80,185"},
      {"all parts", 56, 11, "0,0,200,15", "190,15,10,175", "0,190,190,10", "60,15,80,175"},
      {"no parts", 0, 13, "", "", "", "60,0,80,200"},
      {"no style: all parts, header and slider out of the way", -1, 13, "0,0,200,0", "200,0,10,200", "0,190,200,10",
       "60,0,80,190"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t(30, c.flags);
    CtrlTableView& table = *t.table;
    EXPECT_EQ(table.GetVisibleRows(), c.visible);
    // A part that the style leaves out is still returned by its getter but is not a child of the
    // table, so the parent decides whether there is a frame to compare.
    auto placed = [&](Ctrl* part) { return part->GetParent() == &table ? RectText(part->GetFrame()) : std::string(); };
    EXPECT_EQ(placed(table.GetHeaderView()), c.header);
    EXPECT_EQ(placed(table.GetVerticalSlider()), c.vertical);
    EXPECT_EQ(placed(table.GetHorizontalSlider()), c.horizontal);
    EXPECT_EQ(placed(t.columns[1]), c.column);
    // Column ids count up from 100 in the order of adding, clear of the ids 1 to 3 of the header
    // and the sliders. The header's depth of 2 lies above the columns' 1.
    EXPECT_EQ(t.columns[0]->GetId(), 100);
    EXPECT_EQ(t.columns[1]->GetId(), 101);
    EXPECT_EQ(t.columns[1]->GetDepth(), 1);
    if (*c.header) {
      EXPECT_EQ(table.GetHeaderView()->GetId(), 1);
      EXPECT_EQ(table.GetHeaderView()->GetDepth(), 2);
    }
    if (*c.vertical) {
      EXPECT_EQ(table.GetVerticalSlider()->GetId(), 2);
    }
    if (*c.horizontal) {
      EXPECT_EQ(table.GetHorizontalSlider()->GetId(), 3);
    }
  }
}

// The share is visible rows over all rows, held to 1: 12 of 24 gives 0.5, while 5 rows in 12
// places give 1. Zero rows also give 1, so an empty table must not divide by its row count. At a
// share of 1 the slider is both hidden and disabled.
TEST_F(TableViewTest, TheSliderShowsTheVisibleShareOfTheRows) {
  struct Case {
    std::int32_t rows;
    bool shown;
    float proportion;
  };
  const Case cases[] = {{5, false, 1.0f}, {12, false, 1.0f}, {24, true, 0.5f}, {0, false, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Table t(c.rows, 48);
    CtrlSlider* slider = t.table->GetVerticalSlider();
    EXPECT_EQ(slider->IsVisible(), c.shown);
    EXPECT_EQ(slider->IsEnabled(), c.shown);
    EXPECT_FLOAT_EQ(slider->GetThumbProportion(), c.proportion);
    EXPECT_FLOAT_EQ(t.table->VisibleFraction(), c.proportion);
  }
  CtrlTableView bare;
  EXPECT_FLOAT_EQ(bare.VisibleFraction(), 1.0f) << "no data source";
}

// A row is first held to 0 up to the last row, then brought into view with the least scrolling:
// row 15 with 12 visible makes 15 - 12 + 1 = 4 the first row, and row 100 becomes 23 with first
// row 12. The delegate hears of a selection that needs no scrolling, even when row 0 is selected
// again, and hears nothing when the view has to scroll.
TEST_F(TableViewTest, SelectRowHoldsToTheRowsAndScrollsWithoutTellingTheDelegate) {
  struct Case {
    const char* name;
    std::int32_t rows, first, row;
    std::int32_t selected, firstAfter;
    std::size_t told;
  };
  const std::vector<Case> cases = {
      {"in view", 24, 0, 5, 5, 0, 1},          {"beyond the rows", 24, 0, 100, 23, 12, 0},
      {"below the view", 24, 0, 15, 15, 4, 0}, {"above the view", 24, 10, 3, 3, 3, 0},
      {"negative", 24, 0, -4, 0, 0, 1},        {"no rows", 0, 0, 3, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t(c.rows, 48);
    t.table->ScrollToRow(c.first);
    // Scrolling comes before the clear, so that only the SelectRow under test is counted.
    t.delegate.changes.clear();
    t.table->SelectRow(c.row);
    EXPECT_EQ(t.table->GetSelectedRow(), c.selected);
    EXPECT_EQ(t.table->GetFirstVisibleRow(), c.firstAfter);
    EXPECT_EQ(t.delegate.changes.size(), c.told);
  }
}

// The slider's value is the first row over the hidden rows: 6 / (24 - 12) = 0.5. Targets are held
// to 0 up to 12. With 12 rows in 12 places nothing is hidden, so the first row and the slider both
// stay at 0 and no division by zero may happen.
TEST_F(TableViewTest, ScrollToRowMovesTheSliderToTheSameShare) {
  Table t(24, 48);
  t.table->ScrollToRow(6);
  EXPECT_EQ(t.table->GetFirstVisibleRow(), 6);
  EXPECT_FLOAT_EQ(t.table->GetVerticalSlider()->GetFloatValue(), 0.5f);
  t.table->ScrollToRow(50);
  EXPECT_EQ(t.table->GetFirstVisibleRow(), 12);
  t.table->ScrollToRow(-3);
  EXPECT_EQ(t.table->GetFirstVisibleRow(), 0);
  Table even(12, 48);
  even.table->ScrollToRow(3);
  EXPECT_EQ(even.table->GetFirstVisibleRow(), 0);
  EXPECT_FLOAT_EQ(even.table->GetVerticalSlider()->GetFloatValue(), 0.0f);
}

// The row is (y - header) / 15 plus the first visible row: 52 - 15 = 37 lies in visible row 2, and
// 2 + 4 gives row 6. Unlike SelectRow, the click does not limit the result, so with 3 rows a press
// 100 pixels below the header selects row 6. A press on the selected row is taken but not reported
// again.
TEST_F(TableViewTest, AClickSelectsTheRowUnderItNotHeldToTheRows) {
  struct Case {
    const char* name;
    std::int32_t rows, first, y;
    bool taken;
    std::int32_t selected;
    std::size_t told;
  };
  const std::vector<Case> cases = {
      {"7 pixels into the third visible row, scrolled to row 4", 24, 4, 15 + 30 + 7, true, 6, 1},
      {"on the header", 24, 0, 10, false, 0, 0},
      {"below the last row", 3, 0, 15 + 100, true, 6, 1},
      {"the selected row again", 24, 0, 15 + 3, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t(c.rows, 48);
    t.table->ScrollToRow(c.first);
    t.delegate.changes.clear();
    EXPECT_EQ(t.table->OnLeftButtonDown({20, c.y}, 0), c.taken);
    EXPECT_EQ(t.table->GetSelectedRow(), c.selected);
    EXPECT_EQ(t.delegate.changes.size(), c.told);
  }
}

// A page moves the view by visible rows less one, here 11, so one row stays in sight. Page down
// then selects the last visible row, 11 + 11 = 22, and page up the first, 12 - 11 = 1. Arrow keys
// scroll only as far as needed: row 12 below a view of rows 0 to 11 makes row 1 the first.
TEST_F(TableViewTest, KeysPageAndStepTheSelection) {
  struct Case {
    const char* name;
    std::int32_t first, selected;
    int key;
    bool taken;
    std::int32_t firstAfter, selectedAfter;
  };
  // 24 rows, 12 visible.
  const std::vector<Case> cases = {
      {"page down from the top", 0, 0, win::VK_NEXT, true, 11, 22},
      {"page down at the end", 12, 20, win::VK_NEXT, true, 12, 23},
      {"page up", 12, 20, win::VK_PRIOR, true, 1, 1},
      {"end", 0, 0, win::VK_END, true, 12, 23},
      {"home", 12, 20, win::VK_HOME, true, 0, 0},
      {"down", 0, 3, win::VK_DOWN, true, 0, 4},
      {"down out of view", 0, 11, win::VK_DOWN, true, 1, 12},
      {"up at the top", 0, 0, win::VK_UP, true, 0, 0},
      {"a letter", 0, 3, 'A', false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t(24, 48);
    // Scrolling goes first so that the row to select is already in view. Selecting row 20 from the
    // top would scroll by itself and set another first row.
    t.table->ScrollToRow(c.first);
    t.table->SelectRow(c.selected);
    EXPECT_EQ(t.table->OnKeyDown(c.key, 0), c.taken);
    EXPECT_EQ(t.table->GetFirstVisibleRow(), c.firstAfter);
    EXPECT_EQ(t.table->GetSelectedRow(), c.selectedAfter);
  }
}

// The false results let the key travel on to other handlers even when the delegate was told. An
// extra Shift does not stop the paste, so the control bit is tested by itself and not as the whole
// modifier value.
TEST_F(TableViewTest, ClipboardKeysActOnTheReleaseWithControlAndAreNeverHandled) {
  struct Case {
    int key;
    std::uint32_t modifiers;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {'X', kModControl, {"cut"}},
      {'C', kModControl, {"copy"}},
      {'V', kModControl | kModShift, {"paste"}},
      {'C', 0, {}},
      {'A', kModControl, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Table t(24, 48);
    EXPECT_FALSE(t.table->OnKeyDown(c.key, c.modifiers));
    EXPECT_TRUE(t.delegate.clipboard.empty()) << "the key going down does nothing";
    EXPECT_FALSE(t.table->OnKeyUp(c.key, c.modifiers));
    EXPECT_EQ(t.delegate.clipboard, c.heard);
  }
}

TEST_F(TableViewTest, TheWheelEndsEditsAndScrollsThroughTheSlider) {
  Table t(24, 48);
  auto* edit = new EditProbe();
  t.columns[0]->SetEditCtrl(edit);
  t.columns[0]->SetEditable(true);
  // Column coordinates start below the header, so y 20 lies in row 1.
  ASSERT_TRUE(t.columns[0]->OnLeftButtonDown({5, 20}, 0));
  ASSERT_TRUE(t.columns[0]->IsEditing());
  EXPECT_TRUE(t.table->OnMouseWheel({5, 5}, -1.0f, 0));
  EXPECT_FALSE(t.columns[0]->IsEditing());
  EXPECT_TRUE(t.source.edits.empty()) << "a wheel turn is no commit";
  // One notch moves the slider by 0.05, and 0.05 * 12 = 0.6 is cut down to row 0. The second notch
  // gives 0.1 * 12 = 1.2, hence row 1. The slider must keep the fraction: snapping it back to a
  // whole row after the first notch would hold the table at row 0 for good.
  EXPECT_EQ(t.table->GetFirstVisibleRow(), 0) << "0.05 of 12 hidden rows";
  t.table->OnMouseWheel({5, 5}, -1.0f, 0);
  EXPECT_EQ(t.table->GetFirstVisibleRow(), 1);
  EXPECT_FLOAT_EQ(t.table->GetVerticalSlider()->GetFloatValue(), 0.1f) << "the slider keeps its position";
  // Opening the edit gave it the capture, so the global pointer is cleared before the test gives
  // up its reference to the control.
  SetCaptureCtrl(nullptr);
  edit->Release();

  Table bare(24, 0);
  EXPECT_FALSE(bare.table->OnMouseWheel({5, 5}, -1.0f, 0)) << "no vertical slider";
}

// The listener is given the original event with the part as its source, so it can tell a column
// from the header. The slider's button press goes into OnEvent too but must not come out, which
// leaves two events of the three.
TEST_F(TableViewTest, HoverOfThePartsIsPassedOnAndOtherReportsAreKeptInside) {
  Table t(24, 48);
  CtrlEvent entered(kEventMouseEntered, 0, nullptr, 1, 2, t.columns[0]);
  t.table->OnEvent(&entered);
  CtrlEvent left(kEventMouseLeft, 0, nullptr, 1, 2, t.table->GetHeaderView());
  t.table->OnEvent(&left);
  CtrlEvent pressed(kEventLeftButtonDown, 0, nullptr, 1, 2, t.table->GetVerticalSlider());
  t.table->OnEvent(&pressed);
  ASSERT_EQ(t.listener.events.size(), 2u);
  EXPECT_EQ(t.listener.events[0].type, kEventMouseEntered);
  EXPECT_EQ(t.listener.events[0].source, t.columns[0]);
  EXPECT_EQ(t.listener.events[1].type, kEventMouseLeft);
}

// The default maximum is 10000. A width is held to the maximum first and to zero last: with a
// maximum of -20, a width of 10 becomes -20 and then 0. In the case table a maximum of -1 means
// that the default is left alone.
TEST_F(TableViewTest, ColumnWidthsAreHeldToTheirLimits) {
  struct Case {
    const char* name;
    std::int32_t max, width, made;
  };
  const std::vector<Case> cases = {
      {"far too wide", -1, 20000, 10000},
      {"above a lowered maximum", 50, 80, 50},
      {"below zero", -1, -5, 0},
      {"a maximum below zero", -20, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlTableColumn column;
    if (c.max != -1) column.SetMaxWidth(c.max);
    column.SetWidth(c.width);
    EXPECT_EQ(column.GetSize().width, c.made);
  }
  CtrlTableColumn lowered;
  lowered.SetMaxWidth(-20);
  EXPECT_EQ(lowered.GetMinWidth(), -20) << "the minimum follows a maximum below it";
}

// Paints a table into a surface the size of the table.
void Paint(CtrlTableView& table, ctrltest::Surface& surface) {
  surface.context.SetOrigin(0, 0);
  table.DrawContent(surface.context);
}

TEST_F(TableViewTest, RowsStripesSeparatorsAndTheHeaderAreDrawnInTheStylesColours) {
  const VColour selected(1, 2, 3, 255), even(10, 20, 30, 255), odd(40, 50, 60, 255), headerFill(70, 80, 90, 255),
      headerLine(100, 110, 120, 255), columnLine(130, 140, 150, 255), outline(160, 170, 180, 255);
  Table t(24, kTableHeader | kTableVerticalSlider | kTableStriped | kTableColumnLines);
  // The style is changed after the view was created, so the colours have to be read from it at
  // painting time and not copied at creation.
  auto* style = static_cast<CtrlTableViewStyle*>(t.table->GetStyle());
  style->SetColour(kTableOutline, outline);
  style->SetColour(kTableSelectedRow, selected);
  style->SetColour(kTableEvenRows, even);
  style->SetColour(kTableOddRows, odd);
  style->SetColour(kTableHeaderBackground, headerFill);
  style->SetColour(kTableHeaderTitles, kRed);
  style->SetColour(kTableHeaderSeparators, headerLine);
  style->SetColour(kTableColumnSeparators, columnLine);
  // Column id 101, the second column, now supplies coloured text cells, while the first keeps
  // plain strings. That is why black is counted in one column and blue in the other.
  t.source.textColumn = 101;
  t.table->SelectRow(1);
  ctrltest::Surface surface(200, 200, kGreenPaper);
  Paint(*t.table, surface);
  // The samples avoid glyphs. The outline takes the border pixels, so the header fill is read at y
  // 1. Each row is read on its last pixel line, and x 59 is the last pixel before the separator at
  // 60. Row 1 is odd and selected, which shows that the selection colour wins over the stripe.
  EXPECT_TRUE(surface.Is(0, 0, outline));
  EXPECT_TRUE(surface.Is(199, 199, outline));
  EXPECT_TRUE(surface.Is(30, 1, headerFill));
  EXPECT_TRUE(surface.Is(60, 5, headerLine)) << "after the first column";
  EXPECT_TRUE(surface.Is(59, 15 + 0 * 15 + 14, even)) << "row 0";
  EXPECT_TRUE(surface.Is(59, 15 + 1 * 15 + 14, selected)) << "row 1, selected";
  EXPECT_TRUE(surface.Is(59, 15 + 2 * 15 + 14, even)) << "row 2";
  EXPECT_TRUE(surface.Is(59, 15 + 3 * 15 + 14, odd)) << "row 3";
  EXPECT_TRUE(surface.Is(60, 15 + 2 * 15 + 5, columnLine)) << "the first column's right edge";
  // Glyph shapes depend on the font, so the loops only ask whether there is any ink of the right
  // colour. Each one stays inside a single cell, clear of the outline and of the separator at x
  // 60.
  int titleInk = 0, blackCells = 0, blueCells = 0;
  for (int y = 1; y < 14; ++y)
    for (int x = 1; x < 58; ++x) titleInk += surface.Is(x, y, kRed);
  for (int y = 15; y < 28; ++y)
    for (int x = 1; x < 58; ++x) blackCells += surface.Is(x, y, kBlack);
  for (int y = 15; y < 28; ++y)
    for (int x = 62; x < 138; ++x) blueCells += surface.Is(x, y, kBlue);
  EXPECT_GT(titleInk, 0) << "the titles in their colour";
  EXPECT_GT(blackCells, 0) << "string cells in black";
  EXPECT_GT(blueCells, 0) << "coloured text cells in their colour";
}

TEST_F(TableViewTest, WithoutStripesOnlyTheSelectedRowIsMarked) {
  Table t(24, 48);
  t.table->SelectRow(2);
  ctrltest::Surface surface(200, 200, kGreenPaper);
  Paint(*t.table, surface);
  // This is the default selection colour. It is sampled at x 150, right of the columns that end at
  // 140 and left of the slider at 190, so the marking must span the whole row and not just its
  // cells. Row 2 covers y 45 to 59, and the neighbours at 44 and 60 must stay paper.
  const VColour light(192, 192, 192, 255);
  EXPECT_TRUE(surface.Is(150, 15 + 2 * 15 + 14, light));
  EXPECT_TRUE(surface.Is(150, 15 + 3 * 15, kGreenPaper));
  EXPECT_TRUE(surface.Is(150, 15 + 2 * 15 - 1, kGreenPaper));
  t.table->ScrollToRow(5);
  ctrltest::Surface scrolled(200, 200, kGreenPaper);
  Paint(*t.table, scrolled);
  int marked = 0;
  for (int y = 15; y < 200; ++y) marked += scrolled.Is(150, y, light);
  EXPECT_EQ(marked, 0) << "a selection out of view is not drawn";
}

// A throw from the data source while a cell is drawn must be stopped at the column, so that the
// table can finish its own painting. The failure is logged to stderr and put in a prompt, and a
// repeated repaint must not prompt again.
TEST_F(TableViewTest, AFailingDataSourceIsCaughtByTheDrawingGuardOnce) {
  // The raised state is static, so it is reset here and again at the end. Otherwise an exception
  // from another test could affect the single prompt expected here, or this one could affect a
  // later test.
  VFoundation::VException::SetRaised(false);
  win::prompts::Reset();
  ctrltest::RootWindow window(260, 230);
  TableSource source(24);
  auto* style = new CtrlTableViewStyle();
  auto* table = new CtrlTableView(style);
  style->Release();
  auto* column = new CtrlTableColumn();
  column->SetWidth(60);
  table->AddColumn(column);
  column->Release();
  table->SetDataSource(&source);
  table->Create(1, {{10, 10}, {200, 200}}, window.root, nullptr);
  // Switched on only after Create, so that the failure comes from painting and not from the
  // set-up.
  source.throwOnCell = true;
  testing::internal::CaptureStderr();
  window.Repaint();
  // The second repaint fails in the same way, and it is what gives the count of one prompt its
  // meaning.
  window.Repaint();
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Exception when drawing CtrlTableColumn"), std::string::npos) << logged;
  std::size_t alerts = 0;
  for (const auto& shown : win::prompts::History())
    alerts += shown.text.find("Exception when drawing CtrlTableColumn") != std::string::npos;
  EXPECT_EQ(alerts, 1u);
  EXPECT_EQ(window.Pixel(10, 10), win::RGB(0, 0, 0)) << "the table's outline is still drawn";
  source.throwOnCell = false;
  table->Release();
  VFoundation::VException::SetRaised(false);
}

// Editing: a table of 24 rows, the first column editable through an EditProbe.
struct Editing : Table {
  // The constructor keeps its own reference to the probe, so tests can still read its calls after
  // the column has let go of it.
  explicit Editing(std::int32_t rows = 24) : Table(rows, 48) {
    edit = new EditProbe();
    columns[0]->SetEditCtrl(edit);
    columns[0]->SetEditable(true);
  }
  // Runs before ~Table. The capture may still name the probe when a test ends in the middle of an
  // edit, so it is cleared before the reference goes.
  ~Editing() {
    SetCaptureCtrl(nullptr);
    edit->Release();
  }
  EditProbe* edit;
};

// The press at y 36 is in visible row 2, which is row 6 with 4 as the first row. The edit control
// covers that cell at y 30 and is handed the same press in its own coordinates, 36 - 30 = 6. Its
// id of 1 is relative to the column that becomes its parent.
TEST_F(TableViewTest, AClickOnAnEditableCellOpensTheEditControlOverIt) {
  Editing e;
  e.table->ScrollToRow(4);
  ASSERT_TRUE(e.columns[0]->OnLeftButtonDown({7, 2 * 15 + 6}, kModShift));
  EXPECT_EQ(e.table->GetSelectedRow(), 6);
  EXPECT_EQ(e.delegate.asked, (std::vector<std::string>{"100:6"}));
  ASSERT_EQ(e.edit->GetParent(), e.columns[0]);
  EXPECT_EQ(e.edit->GetId(), 1);
  EXPECT_EQ(RectText(e.edit->GetFrame()), "0,30,60,15");
  EXPECT_EQ(e.edit->GetListener(), static_cast<ICtrlListener*>(e.columns[0]));
  EXPECT_EQ(GetCaptureCtrl(), e.edit);
  EXPECT_EQ(e.edit->calls, (std::vector<std::string>{"value r6c100", "down 7,6"}))
      << "filled before the press reaches it";
}

// The notifications the table never sends keep the ones it sends in their places.
TEST_F(TableViewTest, DelegateOperationsKeepTheirPlacesAroundTheUnsentOnes) {
  using testsupport::VirtualPlace;
  // Two places for the destructor, then six unsent notifications.
  EXPECT_EQ(VirtualPlace(&ICtrlTableViewDelegate::SelectionChanged), 2 + 6);
  // Places 7 and 9 are skipped, so one more virtual stands before BeginEditCell and one after it.
  // Callers reach these functions by position, so inserting, removing or reordering a virtual in
  // the interface shifts those behind it.
  EXPECT_EQ(VirtualPlace(&ICtrlTableViewDelegate::BeginEditCell), 2 + 8);
  EXPECT_EQ(VirtualPlace(&ICtrlTableViewDelegate::CutSelection), 2 + 10);
  EXPECT_EQ(VirtualPlace(&ICtrlTableViewDelegate::CopySelection), 2 + 11);
  EXPECT_EQ(VirtualPlace(&ICtrlTableViewDelegate::PasteSelection), 2 + 12);
  ICtrlTableViewDelegate defaults;
  EXPECT_FALSE(defaults.ReservedNotification4(nullptr));
  EXPECT_FALSE(defaults.ReservedNotification5(nullptr));
  // The default answer refuses, so a delegate has to override BeginEditCell before a cell can be
  // edited.
  EXPECT_FALSE(defaults.BeginEditCell(nullptr, nullptr, 0));
}

// Row 77 / 15 = 5 does not exist among 3 rows. The column selects through the limit and ends at
// row 2, yet asks the delegate about row 5. Asking about the limited row would open an editor for
// a cell that was not clicked.
TEST_F(TableViewTest, AClickBelowTheLastRowAsksAboutTheRowClickedAndOpensNothing) {
  Editing e(3);
  e.delegate.editableRows = 3;
  ASSERT_TRUE(e.columns[0]->OnLeftButtonDown({5, 5 * 15 + 2}, 0));
  EXPECT_EQ(e.table->GetSelectedRow(), 2) << "the selection stops at the last row";
  EXPECT_EQ(e.delegate.asked, (std::vector<std::string>{"100:5"}));
  EXPECT_EQ(e.edit->GetParent(), nullptr);
  EXPECT_TRUE(e.edit->calls.empty()) << "nothing filled from the last row";
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
}

// The store is written as column id, row and text: y 47 falls in row 3 of column 100. Both endings
// take the edit control out of the column as their last step, so the probe's final call is its
// removal.
TEST_F(TableViewTest, EditsEndWithExactlyOneStoreForACommitAndNoneForACancel) {
  struct Case {
    const char* name;
    bool commit;
    std::vector<std::string> edits;
  };
  const std::vector<Case> cases = {
      {"commit", true, {"100:3=Foo"}},
      {"cancel", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editing e;
    ASSERT_TRUE(e.columns[0]->OnLeftButtonDown({5, 3 * 15 + 2}, 0));
    e.edit->text = "Foo";
    e.edit->Finish(c.commit);
    EXPECT_EQ(e.source.edits, c.edits);
    EXPECT_EQ(e.edit->calls.back(), "removed");
    EXPECT_FALSE(e.columns[0]->IsEditing());
    EXPECT_EQ(e.edit->GetParent(), nullptr);
  }
}

TEST_F(TableViewTest, CommittingAnEditThatRemovesTheWholeTableIsSafe) {
  // Made outside the block so that it outlives the table, which allows its reference count to be
  // checked afterwards. It replaces the probe that Editing installed.
  auto* edit = new EditProbe();
  {
    Editing e;
    e.columns[0]->SetEditCtrl(edit);
    ASSERT_TRUE(e.columns[0]->OnLeftButtonDown({5, 20}, 0));
    // The store takes the table out of its parent: its last reference goes meanwhile.
    e.source.onEdit = [&] {
      // The Retain and Release around the removal cancel out, so the reference that ~Table gives
      // up is still there after the store returns.
      e.table->Retain();
      e.parent.RemoveChild(e.table);
      e.table->Release();
    };
    edit->text = "Bar";
    edit->Finish(true);
    EXPECT_EQ(e.source.edits, (std::vector<std::string>{"100:1=Bar"}));
    EXPECT_EQ(edit->finished, 1);
  }
  // A count of 1 is the test's own reference, so the column and the interrupted ending have given
  // theirs back.
  EXPECT_EQ(edit->RetainCount(), 1);
  edit->Release();
}

TEST_F(TableViewTest, AClickWhoseSelectionTakesTheTableDownEditsNothing) {
  auto* edit = new EditProbe();
  Editing e;
  e.columns[0]->SetEditCtrl(edit);
  auto* column = e.columns[0];
  // Keeps the column alive while its table goes, because the call under test is still running
  // inside it.
  column->Retain();
  // The last references of the table go while it tells of the new selection.
  e.delegate.onChange = [&] {
    e.delegate.onChange = nullptr;
    CtrlTableView* doomed = e.table;
    // A fresh, empty view takes the place of the old one so that ~Table still has something to
    // release.
    e.table = new CtrlTableView();
    e.parent.RemoveChild(doomed);
    doomed->Release();
  };
  // The column has to look at its table again after the selection was reported. By then the link
  // is null, so the press counts as taken but no edit control is filled or shown.
  EXPECT_TRUE(column->OnLeftButtonDown({5, 2 * 15 + 1}, 0));
  EXPECT_EQ(column->GetTable(), nullptr);
  EXPECT_EQ(edit->GetParent(), nullptr);
  EXPECT_TRUE(edit->calls.empty());
  column->Release();
  edit->Release();
}

// When the delegate refuses, the column has already selected row 2 and takes the press. When the
// column cannot edit at all, it returns false and leaves the selection alone, which passes the
// press on to the table. The column is called directly here, so row 0 stays selected in those
// cases.
TEST_F(TableViewTest, ARefusedOrImpossibleEditOnlySelects) {
  struct Case {
    const char* name;
    bool editable, control, allow;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"delegate says no", true, true, false, true},
      {"not editable", false, true, true, false},
      {"no edit control", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t(24, 48);
    auto* edit = new EditProbe();
    if (c.control) t.columns[0]->SetEditCtrl(edit);
    t.columns[0]->SetEditable(c.editable);
    t.delegate.allowEdit = c.allow;
    EXPECT_EQ(t.columns[0]->OnLeftButtonDown({5, 2 * 15 + 1}, 0), c.taken);
    EXPECT_EQ(t.table->GetSelectedRow(), c.taken ? 2 : 0);
    EXPECT_EQ(edit->GetParent(), nullptr);
    EXPECT_TRUE(edit->calls.empty());
    edit->Release();
  }
}

// The point of a double click does not choose the row. (9, 9) lies in the first visible row, but
// the edit opens on selected row 5, at (5 - 2) * 15 = 45. The control is told of a double click at
// 0,0 and not at the original point.
TEST_F(TableViewTest, ADoubleClickEditsTheSelectedRow) {
  Editing e;
  e.table->ScrollToRow(2);
  e.table->SelectRow(5);
  EXPECT_TRUE(e.columns[0]->OnDoubleClick({9, 9}, 0));
  ASSERT_EQ(e.edit->GetParent(), e.columns[0]);
  EXPECT_EQ(RectText(e.edit->GetFrame()), "0,45,60,15");
  EXPECT_EQ(e.edit->calls, (std::vector<std::string>{"dbl 0,0"}));
  e.delegate.allowEdit = false;
  e.columns[0]->EndEdit();
  EXPECT_TRUE(e.columns[1]->OnDoubleClick({9, 9}, 0)) << "a column that does not edit still takes it";
  EXPECT_TRUE(e.columns[0]->OnDoubleClick({9, 9}, 0));
  EXPECT_FALSE(e.columns[0]->IsEditing());
}

TEST_F(TableViewTest, ScriptedClicksSelectRowsAndEditCellsThroughTheRoot) {
  ctrltest::RootWindow window(300, 260);
  TableSource source(24);
  TableDelegate delegate;
  auto* style = new CtrlTableViewStyle();
  auto* table = new CtrlTableView(style);
  style->Release();
  auto* names = new CtrlTableColumn();
  names->SetTitle("Name");
  names->SetWidth(100);
  names->SetEditable(true);
  auto* edit = new EditProbe();
  names->SetEditCtrl(edit);
  auto* files = new CtrlTableColumn();
  files->SetTitle("File");
  files->SetWidth(80);
  table->AddColumn(names);
  table->AddColumn(files);
  names->Release();
  files->Release();
  table->SetDataSource(&source);
  table->SetDelegate(&delegate);
  table->Create(5, {{10, 20}, {200, 200}}, window.root, nullptr);
  table->SelectRow(0);
  window.Repaint();

  // With the table at (10, 20), the point is x 140 in the table, past the first column's 100.
  // Vertically 98 - 20 - 15 = 63, which is row 4.
  window.Click(150, 20 + 15 + 4 * 15 + 3);  // the second column, not editable: the table selects
  EXPECT_EQ(table->GetSelectedRow(), 4);
  EXPECT_EQ(GetFocusCtrl(), table);
  EXPECT_EQ(window.Pixel(150, 20 + 15 + 4 * 15 + 1), win::RGB(192, 192, 192));

  // Here 68 - 35 = 33 is row 2, 3 pixels down, and x is 40 - 10 = 30, which gives the recorded
  // press at 30,3.
  window.Click(40, 20 + 15 + 2 * 15 + 3);  // the first column edits
  EXPECT_EQ(table->GetSelectedRow(), 2);
  ASSERT_EQ(edit->GetParent(), names);
  EXPECT_EQ(edit->calls, (std::vector<std::string>{"value r2c100", "down 30,3", "up"}))
      << "the release reaches the edit control, which holds the capture";
  edit->text = "Foo";
  edit->Finish(true);
  EXPECT_EQ(source.edits, (std::vector<std::string>{"100:2=Foo"}));

  // The key must reach the table again once the edit is committed. Twelve rows are visible, so the
  // page puts row 11 first and selects row 22.
  window.Key(win::VK_NEXT);
  EXPECT_EQ(table->GetFirstVisibleRow(), 11);
  EXPECT_EQ(table->GetSelectedRow(), 22);
  table->Release();
  edit->Release();
}

TEST_F(TableViewTest, StyleDefaultsAndFormsOfTheTableClasses) {
  auto* made = static_cast<CtrlTableViewStyle*>(VClass::FindClass("CtrlTableViewStyle")->CreateInstance());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetFlags(), 48u);
  const std::vector<std::pair<std::int32_t, win::COLORREF>> defaults = {
      {1, win::RGB(0, 0, 0)},       {2, win::RGB(192, 192, 192)}, {3, win::RGB(255, 255, 255)},
      {4, win::RGB(208, 208, 208)}, {5, win::RGB(192, 192, 192)}, {6, win::RGB(0, 0, 0)},
      {7, win::RGB(128, 128, 128)}, {8, win::RGB(128, 128, 128)}};
  for (const auto& [role, colour] : defaults) EXPECT_EQ(made->GetColour(role).ToCOLORREF(), colour) << role;
  auto* slider = new CtrlSliderStyle();
  made->SetSliderStyle(slider);
  // Three holders are expected because SetSliderStyle takes a reference of its own. The test gives
  // up only the maker's share.
  EXPECT_EQ(slider->RetainCount(), 3) << "the registry, the maker and the table style";
  slider->Release();
  made->Release();

  const std::string text =
      "<form><object class='Ctrl' name='p'>"
      "<object class='CtrlTableView' name='t' rect='[x:0 y:0 w:100 h:95]'/>"
      "<object class='CtrlTableColumn' name='c'/><object class='CtrlTableHeaderView' name='h'/>"
      "<object class='CtrlTableHeaderCell' name='hc'/></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  Ctrl panel;
  ASSERT_TRUE(in.ReadObject("p", &panel));
  auto* table = dynamic_cast<CtrlTableView*>(panel.FindChildByName("t", false));
  ASSERT_NE(table, nullptr);
  // A height of 95 holds 6 whole rows of 15. The 85 pixels above a 10 pixel slider would hold 5,
  // so the slider's height is not taken off the count.
  EXPECT_EQ(table->GetVisibleRows(), 6) << "no style: no header, a horizontal slider";
  EXPECT_NE(dynamic_cast<CtrlTableColumn*>(panel.FindChildByName("c", false)), nullptr);
  EXPECT_NE(dynamic_cast<CtrlTableHeaderView*>(panel.FindChildByName("h", false)), nullptr);
  EXPECT_NE(dynamic_cast<CtrlTableHeaderCell*>(panel.FindChildByName("hc", false)), nullptr);
}

}  // namespace
