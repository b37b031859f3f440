// The table view's cells edited through the toolkit's own editing widgets, driven by
// scripted mouse and keys the way a user edits them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CtrlComboBox.h"
#include "CtrlLibrary.h"
#include "CtrlPopUpMenu.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "FoundationLibrary.h"
#include "ICtrlTableViewDataSource.h"
#include "support/root_window.h"
#include "support/table_probes.h"
#include "win/input.h"

using namespace VCtrl;
using ctrltest::RootWindow;
using ctrltest::TableDelegate;

namespace {

// The tables are locals of the test bodies, so they are destroyed before TearDown runs, and the
// style registry is cleared only after they have released their styles.
class TableCellEditingTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    SetCaptureCtrl(nullptr);
    SetFocusCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// Names and yes/no answers of `rows` records, kept as the table stores them back.
class Records : public ICtrlTableViewDataSource {
 public:
  // Even rows answer "Yes" and odd rows "No": row 2 holds "Plug 2" and "Yes", row 1 holds "Plug 1"
  // and "No".
  explicit Records(int rows) {
    for (int i = 0; i < rows; ++i) {
      names.push_back("Plug " + std::to_string(i));
      wraps.push_back(i % 2 == 0 ? "Yes" : "No");
    }
  }
  // Each cell handed out keeps its creation reference until here, so the pointers given to the
  // table stay valid as long as the records live.
  ~Records() override {
    for (VFoundation::VString* cell : cells) cell->Release();
  }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  std::int32_t NumberOfRows(CtrlTableView*) override { return static_cast<std::int32_t>(names.size()); }
  // Id 100 selects the names and any other id the answers. AddColumn sets no ids; the expected
  // strings in the tests show 100 for the first column and 101 for the second.
  VObject* ValueForCell(CtrlTableView*, CtrlTableColumn* column, std::int32_t row) override {
    if (row < 0 || row >= NumberOfRows(nullptr)) return nullptr;
    auto* cell = new VFoundation::VString((column->GetId() == 100 ? names : wraps)[row].c_str());
    cells.push_back(cell);
    return cell;
  }
  // Logged before the range check, so a store to a row outside the records still shows up in
  // `stored` while the data stays unchanged.
  void SetValueForCell(CtrlTableView*, CtrlTableColumn* column, std::int32_t row,
                       VFoundation::VString* value) override {
    stored.push_back(std::to_string(column->GetId()) + ":" + std::to_string(row) + "=" + value->CString());
    if (row < 0 || row >= NumberOfRows(nullptr)) return;
    (column->GetId() == 100 ? names : wraps)[row] = value->CString();
  }

  std::vector<std::string> names;
  std::vector<std::string> wraps;
  std::vector<std::string> stored;
  std::vector<VFoundation::VString*> cells;
};

// A table at (10, 20), 200 x 200, of a "Name" column (100 wide) edited by a text box and
// a "Wrap" column (60 wide) edited by a combo box of "No" and "Yes".
struct EditedTable {
  // `textStyle` keeps its reference, unlike `style`, because a test changes one of its flags after
  // the table is built. Row 0 is selected at the end, so a test that clicks another row sees the
  // selection really move.
  explicit EditedTable(int rows = 24) : records(rows) {
    auto* style = new CtrlTableViewStyle();
    table = new CtrlTableView(style);
    style->Release();
    textStyle = new CtrlTextBoxStyle();
    textStyle->SetFlag(true, 5);  // editable
    textStyle->SetFlag(true, 9);  // a single press edits
    text = new CtrlTextBox(textStyle);
    combo = new CtrlComboBox();
    combo->AddItem("No", nullptr);
    combo->AddItem("Yes", nullptr);
    names = AddColumn("Name", 100, text);
    wraps = AddColumn("Wrap", 60, combo);
    table->SetDataSource(&records);
    table->SetDelegate(&delegate);
    table->Create(5, {{10, 20}, {200, 200}}, window.root, nullptr);
    table->SelectRow(0);
    window.Repaint();
  }
  // Runs before the members are destroyed, so the table leaves the root while the window, the
  // records and the delegate still exist. The editors are released after the table that used them.
  ~EditedTable() {
    window.root->RemoveChild(table);
    table->Release();
    text->Release();
    combo->Release();
    textStyle->Release();
  }
  EditedTable(const EditedTable&) = delete;
  EditedTable& operator=(const EditedTable&) = delete;

  // The creation reference is dropped once the table has the column, so the returned pointer is
  // borrowed and good only while the table keeps the column.
  CtrlTableColumn* AddColumn(const char* title, int width, Ctrl* editor) {
    auto* column = new CtrlTableColumn();
    column->SetTitle(title);
    column->SetWidth(width);
    column->SetEditable(true);
    column->SetEditCtrl(editor);
    table->AddColumn(column);
    column->Release();
    return column;
  }
  // The middle of a visible row of the table in the given column's cell.
  static int RowY(int visibleRow) { return 20 + 15 + visibleRow * 15 + 7; }
  // The table starts at x 10, so Name covers 10 to 110 and Wrap 110 to 170. The tests use WrapX()
  // + 40 = 180 to hit a row to the right of both columns, which selects it without opening an
  // editor.
  static int NameX() { return 10 + 40; }
  static int WrapX() { return 110 + 30; }
  // The field is found through the keyboard focus, so its text means something only while
  // FieldOpen() holds; otherwise this is some other window or null.
  win::HWND Field() const { return win::GetFocus(); }
  std::string FieldText() const {
    char buffer[128] = {};
    win::GetWindowText(Field(), buffer, sizeof buffer);
    return buffer;
  }
  // With no focused window the class name has length 0 and the answer is false. It is also false
  // when the main window has the focus, since its class is "WidgetTestMain".
  bool FieldOpen() const {
    char name[32] = {};
    return win::GetClassName(Field(), name, sizeof name) > 0 && std::string(name) == "EDIT";
  }

  // Declared first, so it is built before the table needs its root and destroyed last, when its
  // destructor checks for calls on dead windows. The height is 260 because the table reaches down
  // to y 220, beyond the default 200.
  RootWindow window{300, 260};
  Records records;
  TableDelegate delegate;
  CtrlTableView* table = nullptr;
  CtrlTableColumn* names = nullptr;
  CtrlTableColumn* wraps = nullptr;
  CtrlTextBoxStyle* textStyle = nullptr;
  CtrlTextBox* text = nullptr;
  CtrlComboBox* combo = nullptr;
};

TEST_F(TableCellEditingTest, AClickOnATextCellOpensTheFieldOverItWithTheCellsText) {
  EditedTable t;
  t.window.Click(EditedTable::NameX(), EditedTable::RowY(3));
  EXPECT_EQ(t.table->GetSelectedRow(), 3);
  // An editor is a child of its column while it edits and has no parent afterwards; the tests
  // below use this to tell whether an edit has ended.
  ASSERT_EQ(t.text->GetParent(), t.names);
  ASSERT_TRUE(t.text->IsEditing());
  ASSERT_TRUE(t.FieldOpen());
  EXPECT_EQ(t.FieldText(), "Plug 3") << "the field opens with the cell's own text";
  win::RECT rect{};
  win::GetWindowRect(t.Field(), &rect);
  // Row 3 begins at 20 + 15 + 3 * 15 = 80 in the root window, so the field's top is expected at
  // 81, converted to screen coordinates because GetWindowRect reports those.
  const win::POINT cell = t.window.Screen(10, 20 + 15 + 3 * 15 + 1);
  EXPECT_EQ(rect.left, cell.x);
  EXPECT_EQ(rect.top, cell.y) << "one pixel below the cell's top";
  EXPECT_EQ(rect.right - rect.left, 100);
  EXPECT_EQ(rect.bottom - rect.top, 15);

  // Another row's cell next: it opens with that row's text, not what the field held.
  t.window.Key(win::VK_ESCAPE, "\x1b");
  // Without the pause the next click could pair with the first one and count as a double click.
  t.window.Pause();
  t.window.Click(EditedTable::NameX(), EditedTable::RowY(6));
  ASSERT_TRUE(t.FieldOpen());
  EXPECT_EQ(t.FieldText(), "Plug 6");
  // Enter stores even though nothing was typed. The earlier Escape must have stored nothing, or
  // the list would hold a second entry.
  t.window.Key(win::VK_RETURN, "\r");
  EXPECT_EQ(t.records.stored, (std::vector<std::string>{"100:6=Plug 6"}));
}

// The expected "Foo", with no trace of "Plug 2", also shows that typing replaces the text the
// field opened with. Each case builds its own window and table, so nothing carries over from one
// to the next.
TEST_F(TableCellEditingTest, TypedTextEndsWithOneStoreOnCommitAndNoneOnCancel) {
  struct Case {
    const char* name;
    int vk;
    const char* key;
    std::vector<std::string> stored;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Enter renames", win::VK_RETURN, "\r", {"100:2=Foo"}, "Foo"},
      {"Tab renames", win::VK_TAB, "\t", {"100:2=Foo"}, "Foo"},
      {"Escape keeps the name", win::VK_ESCAPE, "\x1b", {}, "Plug 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedTable t;
    t.window.Click(EditedTable::NameX(), EditedTable::RowY(2));
    ASSERT_TRUE(t.FieldOpen());
    t.window.Type("Foo");
    t.window.Key(c.vk, c.key);
    EXPECT_EQ(t.records.stored, c.stored);
    EXPECT_EQ(t.records.names[2], c.shown);
    EXPECT_EQ(t.text->GetParent(), nullptr) << "the text box left the column";
    EXPECT_FALSE(t.names->IsEditing());
    EXPECT_FALSE(t.text->IsEditing());
    EXPECT_FALSE(t.FieldOpen());
    EXPECT_EQ(GetCaptureCtrl(), nullptr);
    // The table takes input again: a click on another row selects it.
    t.window.Pause();
    t.window.Click(EditedTable::WrapX() + 40, EditedTable::RowY(5));
    EXPECT_EQ(t.table->GetSelectedRow(), 5);
  }
}

// Losing the focus and taking the field away could each end the edit. Comparing the whole list
// catches a second store as well as a missing one.
TEST_F(TableCellEditingTest, AClickOutsideTheFieldEndsTheEditOnceByTheStyle) {
  struct Case {
    const char* name;
    bool commitOnFocusLoss;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"abandoned", false, {}},
      {"committed", true, {"100:4=Typed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedTable t;
    // Set on the style the text box already uses, but before the field opens. With the flag on,
    // losing the focus commits the text; with it off, the text is dropped.
    t.textStyle->SetFlag(c.commitOnFocusLoss, 11);
    t.window.Click(EditedTable::NameX(), EditedTable::RowY(4));
    ASSERT_TRUE(t.FieldOpen());
    t.window.Type("Typed");
    t.window.Pause();
    t.window.Click(EditedTable::WrapX() + 40, EditedTable::RowY(8));
    EXPECT_EQ(t.records.stored, c.stored);
    EXPECT_FALSE(t.FieldOpen());
    EXPECT_EQ(t.text->GetParent(), nullptr);
    EXPECT_FALSE(t.names->IsEditing());
  }
}

TEST_F(TableCellEditingTest, ANameStopsAtFortyTypedCharacters) {
  EditedTable t;
  t.window.Click(EditedTable::NameX(), EditedTable::RowY(1));
  ASSERT_TRUE(t.FieldOpen());
  // Two-byte characters count once each.
  std::string typed;
  // Alternates a one-byte and a two-byte character, 45 in all. The 40 that should remain are 20 of
  // each, or 60 bytes, so a limit counted in bytes would give a different result.
  for (int i = 0; i < 45; ++i) typed += (i % 2 == 0) ? "a" : "\xC3\xA9";
  t.window.Type(typed.c_str());
  t.window.Key(win::VK_RETURN, "\r");
  ASSERT_EQ(t.records.stored.size(), 1u);
  const std::string name = t.records.names[1];
  int characters = 0;
  // Counts the bytes that start a UTF-8 character: continuation bytes have 10 as their top bits.
  // Of 0xC3 0xA9 the first is counted and the second, 0xA9 & 0xC0 = 0x80, is not.
  for (unsigned char ch : name)
    if ((ch & 0xC0) != 0x80) ++characters;
  EXPECT_EQ(characters, 40);
  // What was kept has to be the beginning of the typed text, so the surplus is refused at the end
  // and nothing in between is lost.
  EXPECT_EQ(name, typed.substr(0, name.size()));
}

TEST_F(TableCellEditingTest, KeysAfterACommitPageTheTable) {
  // Where Page Down takes a table that never edited, from row 4.
  std::int32_t paged = -1;
  {
    // The page step is measured on a table of its own rather than written down as a number. The
    // block destroys this window before the second one is made, as building a RootWindow resets
    // the shared headless state.
    EditedTable t;
    t.window.Click(EditedTable::WrapX() + 40, EditedTable::RowY(4));
    t.window.Key(win::VK_NEXT);
    paged = t.table->GetSelectedRow();
    // Makes sure that Page Down moved at all; otherwise two tables that both ignored the key would
    // compare equal.
    ASSERT_GT(paged, 4);
  }
  EditedTable t;
  t.window.Click(EditedTable::NameX(), EditedTable::RowY(2));
  t.window.Type("Renamed");
  t.window.Key(win::VK_RETURN, "\r");
  ASSERT_EQ(t.records.names[2], "Renamed");
  t.window.Pause();
  // Back to row 4, the row the measured table paged from, since the edit left the selection
  // elsewhere.
  t.window.Click(EditedTable::WrapX() + 40, EditedTable::RowY(4));
  t.window.Key(win::VK_NEXT);
  EXPECT_EQ(t.table->GetSelectedRow(), paged);
}

TEST_F(TableCellEditingTest, ACommitThatRemovesTheTableIsSafe) {
  EditedTable t;
  t.window.Click(EditedTable::NameX(), EditedTable::RowY(2));
  ASSERT_TRUE(t.FieldOpen());
  t.window.Type("Gone");
  int commits = 0;
  // The store takes the table, with the column and the text box in it, out of the window.
  struct Taker : ICtrlTableViewDataSource {
    std::int32_t NumberOfRows(CtrlTableView*) override { return 24; }
    VObject* ValueForCell(CtrlTableView*, CtrlTableColumn*, std::int32_t) override { return nullptr; }
    void SetValueForCell(CtrlTableView*, CtrlTableColumn*, std::int32_t row, VFoundation::VString* value) override {
      ++*commits;
      stored = std::to_string(row) + "=" + value->CString();
      // Runs inside the commit, while the text box and the table are still handling the key.
      // EditedTable holds its own references to both, so they outlive their removal from the
      // window.
      root->RemoveChild(table);
    }
    int* commits;
    std::string stored;
    CtrlRoot* root;
    CtrlTableView* table;
  } taker;
  taker.commits = &commits;
  taker.root = t.window.root;
  taker.table = t.table;
  // Swapped while the field is open, so the pending commit goes to the taker and not to the
  // records. The taker's pointers have no initial values and must be set before this.
  t.table->SetDataSource(&taker);
  t.window.Key(win::VK_RETURN, "\r");
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(taker.stored, "2=Gone");
  EXPECT_EQ(t.table->GetParent(), nullptr);
  // Draws the root once more and runs the queue until idle, so work left behind for the removed
  // table would come up here.
  t.window.Repaint();
}

// The list opens on the press and the choice is made on the release, so the button is held down
// while the open list is examined. Choosing the answer the cell already has still counts as one
// store.
TEST_F(TableCellEditingTest, AChoiceInAComboCellIsStoredOnce) {
  struct Case {
    const char* name;
    int row;
    int toItem;  // the menu row released on; -1: released where pressed
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"Yes to No", 0, 0, "101:0=No"},
      {"No to Yes", 1, 1, "101:1=Yes"},
      {"unchanged, as a press and release", 2, -1, "101:2=Yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedTable t;
    t.window.MoveTo(EditedTable::WrapX(), EditedTable::RowY(c.row));
    win::headless::Press(win::headless::Button::Left);
    t.window.Settle();
    ASSERT_EQ(t.combo->GetParent(), t.wraps);
    CtrlPopUpMenu* menu = t.combo->GetMenu();
    ASSERT_EQ(menu->GetParent(), t.window.root) << "the list is open while the button is down";
    EXPECT_STREQ(t.combo->GetText().CString(), t.records.wraps[c.row].c_str());
    // "No" was added first, so "Yes" has index 1. Row 1 holds "No" and therefore opens on index 0.
    EXPECT_EQ(t.combo->GetSelectedIndex(), t.records.wraps[c.row] == "Yes" ? 1 : 0)
        << "the list opens on the cell's answer";
    if (c.toItem >= 0) {
      const SRect list = menu->GetAbsoluteRect();
      // Item rows are 12 high below an inset of 2, and 5 more lands inside the row: item 1 is
      // aimed at 2 + 12 + 5 = 19 below the top of the list.
      t.window.MoveTo(list.origin.x + 10, list.origin.y + 2 + c.toItem * 12 + 5, 20);
    }
    win::headless::Release(win::headless::Button::Left, 20);
    t.window.Settle();
    EXPECT_EQ(t.records.stored, (std::vector<std::string>{c.stored}));
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_EQ(t.combo->GetParent(), nullptr);
    EXPECT_FALSE(t.wraps->IsEditing());
    EXPECT_EQ(GetCaptureCtrl(), nullptr);
  }
}

// An edit is first opened and cancelled, so the wheel meets a text box that has already been used
// once and is open again on another row.
TEST_F(TableCellEditingTest, TheWheelEndsAnOpenCellEdit) {
  EditedTable t;
  t.window.Click(EditedTable::NameX(), EditedTable::RowY(2));
  ASSERT_TRUE(t.text->IsEditing());
  t.window.Key(win::VK_ESCAPE, "\x1b");
  t.window.Pause();
  t.window.Click(EditedTable::WrapX() + 40, EditedTable::RowY(3));
  t.window.MoveTo(EditedTable::NameX(), EditedTable::RowY(5));
  // Press and release are queued together and handled in one run, and the text cell's field stays
  // open after the release, unlike the combo's list.
  win::headless::Press(win::headless::Button::Left);
  win::headless::Release(win::headless::Button::Left);
  t.window.Settle();
  ASSERT_EQ(t.text->GetParent(), t.names);
  // Calls the handler directly with a point given to the table itself, so neither the pointer
  // position nor the window's message routing plays a part.
  t.table->OnMouseWheel({5, 5}, -1.0f, 0);
  EXPECT_EQ(t.text->GetParent(), nullptr);
  EXPECT_FALSE(t.text->IsEditing());
  EXPECT_FALSE(t.FieldOpen()) << "the field goes with the box";
  // An unchanged field would still be stored by a commit, as Enter does in the first test, so an
  // empty list shows that the wheel abandons the edit.
  EXPECT_TRUE(t.records.stored.empty());
}

}  // namespace
