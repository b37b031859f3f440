/*
 * Feeds the plug-in table of the window: it owns the table's columns and in-cell editors, turns
 * the window's records into coloured cell text, and hands finished edits back. Nothing about the
 * records is kept here; each call reads the window's database by row, so the row number is the
 * only link between table and record. An edit runs in two steps: BeginEditCell loads the shared
 * editors from the record, then SetValueForCell reads the text or the chosen index and calls the
 * window's setter, which stores and applies it. AddColumns and SetupColumns work on the columns
 * the constructor made.
 */
#include "CVstWrapperTableHelper.h"

#include <string>

#include "CVstPluginInfo.h"
#include "CVstWrapperUI.h"
#include "CtrlComboBox.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "VString.h"
#include "VText.h"

using VCtrl::CtrlComboBox;
using VCtrl::CtrlTableColumn;
using VCtrl::CtrlTableView;
using VCtrl::CtrlTextBox;
using VCtrl::CtrlTextBoxStyle;
using VFoundation::VColour;

namespace {

// One row of the fixed column table; the constructor turns each into a CtrlTableColumn.
struct ColumnLayout {
  std::int32_t id;
  const char* title;   // null: no title
  std::int32_t width;  // -1: none set
  bool widthIsMaximum;
};

// In identifier order; the index is id - 1000.
constexpr ColumnLayout kColumns[] = {
    {CVstWrapperTableHelper::kDisplayName, "Display name", 140, true},
    {CVstWrapperTableHelper::kWrap, "Wrap", 40, false},
    {CVstWrapperTableHelper::kMidi, "MIDI", 40, false},
    {CVstWrapperTableHelper::kType, "Type", 70, false},
    {CVstWrapperTableHelper::kForceValidation, nullptr, -1, false},
    {CVstWrapperTableHelper::kVendor, "Vendor", 130, false},
    {CVstWrapperTableHelper::kVersion, "Version", 0, false},
    // 10 pixels narrower than at first, for CanMono's title.
    {CVstWrapperTableHelper::kFile, "File", 305, true},
    {CVstWrapperTableHelper::kIns, "Ins", 35, false},
    {CVstWrapperTableHelper::kOuts, "Outs", 35, false},
    // Its title, drawn 2 pixels in, takes 53 pixels of this system's face: 60 leaves room
    // before the line.
    {CVstWrapperTableHelper::kCanMono, "CanMono", 60, false},
};

// Order on screen, left to right, by identifier: File (1007) comes last although its identifier
// lies in the middle. 1004, the force-validation column, is left out, so it is built and given an
// editor but never added to the table.
constexpr std::int32_t kShownOrder[] = {1000, 1001, 1002, 1003, 1005, 1006, 1008, 1009, 1010, 1007};

// Stands in the cells of a plug-in that did not load, where the record has no findings worth
// showing.
constexpr const char* kNotShown = " - ";

// Made once per process and kept for it.
CtrlTextBoxStyle* SharedTextBoxStyle() {
  // The static local is set on the first call only, so later calls get the same object and the
  // style's settings are fixed by that call.
  static CtrlTextBoxStyle* style = new CtrlTextBoxStyle(
      VColour(0, 0, 0, 255), VColour(0, 0, 0, 255), VColour(255, 255, 255, 255), VColour(0, 0, 0, 255), nullptr,
      nullptr, nullptr, 0, VCtrl::kTextBoxEditable | VCtrl::kTextBoxSingleClickEdit);
  return style;
}

// The order of the two items carries meaning: the selected index, 0 or 1, is stored as the
// record's value, so the "off" choice must come first.
CtrlComboBox* MakeComboBox(const char* first, const char* second) {
  auto* box = new CtrlComboBox();
  box->AddItem(first, nullptr);
  box->AddItem(second, nullptr);
  return box;
}

const char* YesNo(std::int32_t value) { return value ? "Yes" : "No"; }

}  // namespace

// Makes the columns and editors but only stores the window reference: the window builds this
// helper inside its own constructor, when its other members may not be ready to be used.
CVstWrapperTableHelper::CVstWrapperTableHelper(CVstWrapperUI& window) : m_window(window) {
  for (int i = 0; i < kColumnCount; ++i) {
    const ColumnLayout& layout = kColumns[i];
    auto* column = new CtrlTableColumn();
    if (layout.title) column->SetTitle(layout.title);
    if (layout.widthIsMaximum) column->SetMaxWidth(layout.width);
    // Zero is a real width and is set; only -1 skips the call and leaves the column's own default.
    if (layout.width >= 0) column->SetWidth(layout.width);
    m_columns[i] = column;
  }
  m_wrapBox = MakeComboBox("No", "Yes");
  m_midiBox = MakeComboBox("No", "Yes");
  m_typeBox = MakeComboBox("Effect", "Instrument");
  m_forceBox = MakeComboBox("No", "Yes");
  m_canMonoBox = MakeComboBox("No", "Yes");
  // One text box serves both the name and the vendor column, so its text has to be loaded anew for
  // each edit.
  m_textBox = new CtrlTextBox(SharedTextBoxStyle());
  m_textBox->SetEnabled(true);
  m_textBox->SetHighlighted(true);
  m_cellText = VFoundation::VText::CreateInstance();
}

// Gives up this object's own reference to each column, editor and the cell text. The shared
// text-box style is left alone, since it lives as long as the process.
CVstWrapperTableHelper::~CVstWrapperTableHelper() {
  for (CtrlTableColumn* column : m_columns) column->Release();
  for (CtrlComboBox* box : {m_wrapBox, m_midiBox, m_typeBox, m_forceBox, m_canMonoBox}) box->Release();
  m_textBox->Release();
  m_cellText->Release();
}

// Null for an identifier outside the range. Otherwise the index is the distance from the first
// identifier: 1007 gives m_columns[7], the File column. This holds only while kColumns stays in
// identifier order without gaps.
CtrlTableColumn* CVstWrapperTableHelper::Column(std::int32_t id) const {
  if (id < kDisplayName || id > kCanMono) return nullptr;
  return m_columns[id - kDisplayName];
}

// Null for a column that is edited as text or not at all.
CtrlComboBox* CVstWrapperTableHelper::ComboBox(std::int32_t columnId) const {
  switch (columnId) {
    case kWrap:
      return m_wrapBox;
    case kMidi:
      return m_midiBox;
    case kType:
      return m_typeBox;
    case kForceValidation:
      return m_forceBox;
    case kCanMono:
      return m_canMonoBox;
    default:
      return nullptr;
  }
}

// Finds the column by its address, not by the identifier set on it, so it works before
// SetupColumns too. A null or foreign column gives -1, which matches no case in the switches that
// use it.
std::int32_t CVstWrapperTableHelper::ColumnIdOf(const CtrlTableColumn* column) const {
  for (int i = 0; i < kColumnCount; ++i)
    if (m_columns[i] == column) return kColumns[i].id;
  return -1;
}

std::int32_t CVstWrapperTableHelper::RecordCount() const {
  return static_cast<std::int32_t>(m_window.Database().size());
}

std::int32_t CVstWrapperTableHelper::NumberOfRows(CtrlTableView*) { return RecordCount(); }

// The tests run from strongest to weakest and the first that holds decides: grey for a plug-in
// that did not load, black for one not wrapped, then green for an instrument, teal for a MIDI
// effect and blue for the rest. A wrapped instrument also marked as MIDI is therefore green.
VColour CVstWrapperTableHelper::RowColour(const CVstPluginInfo& record) {
  if (!record.isValidPlugin) return VColour(120, 120, 120, 255);
  if (!record.doWrapping) return VColour(0, 0, 0, 255);
  if (record.pluginCategory) return VColour(0, 180, 34, 255);
  if (record.isMidiFx) return VColour(0, 140, 140, 255);
  return VColour(0, 0, 215, 255);
}

// Returns the same text object on every call with its text and colour replaced, so a result holds
// only until the next call. Null for no column or a row without a record.
VFoundation::VObject* CVstWrapperTableHelper::ValueForCell(CtrlTableView*, CtrlTableColumn* column, std::int32_t row) {
  if (!column || row < 0 || row >= RecordCount()) return nullptr;
  const CVstPluginInfo& record = m_window.Database()[static_cast<std::size_t>(row)];
  const std::int32_t id = ColumnIdOf(column);
  std::string text;
  // For a plug-in that did not load only the name, the wrap state and the file are shown; every
  // other column gets the dash.
  if (!record.isValidPlugin && id != kDisplayName && id != kWrap && id != kFile) {
    text = kNotShown;
  } else {
    switch (id) {
      case kDisplayName:
        text = record.friendlyName;
        break;
      case kWrap:
        // A plug-in that did not load has no wrapper, whatever an older record asked for.
        text = YesNo(record.isValidPlugin && record.doWrapping);
        break;
      case kMidi:
        text = YesNo(record.isMidiFx);
        break;
      case kType:
        text = record.pluginCategory ? "Instrument" : "Effect";
        break;
      case kForceValidation:
        text = YesNo(record.forceValidation);
        break;
      case kVendor:
        text = record.vendorName;
        break;
      case kVersion:
        text = std::to_string(record.vendorVersion);
        break;
      case kFile:
        text = record.pathOnDisk;
        break;
      case kIns:
        text = std::to_string(record.numInputs);
        break;
      case kOuts:
        text = std::to_string(record.numOutputs);
        break;
      case kCanMono:
        text = YesNo(record.canMono);
        break;
      default:
        break;
    }
  }
  m_cellText->SetText(text.c_str());
  m_cellText->SetColour(RowColour(record));
  return m_cellText;
}

// Takes the new value of an edited cell. The row is checked again here because the list may be
// shorter than when the edit began. For the text columns the value comes from the argument; for
// the choice columns the argument is ignored and the index is read from the combo box.
void CVstWrapperTableHelper::SetValueForCell(CtrlTableView*, CtrlTableColumn* column, std::int32_t row,
                                             VFoundation::VString* value) {
  if (!column || row < 0 || row >= RecordCount()) return;
  const std::int32_t id = ColumnIdOf(column);
  const std::string text = value ? value->CString() : "";
  switch (id) {
    case kDisplayName:
      m_window.SetFriendlyName(row, text);
      break;
    case kVendor:
      m_window.SetVendorName(row, text);
      break;
    case kWrap:
      m_window.SetDoWrapping(row, m_wrapBox->GetSelectedIndex());
      break;
    case kMidi:
      m_window.SetMidiFx(row, m_midiBox->GetSelectedIndex());
      break;
    case kType:
      m_window.SetCategory(row, m_typeBox->GetSelectedIndex());
      break;
    case kForceValidation:
      m_window.SetForceValidation(row, m_forceBox->GetSelectedIndex());
      break;
    case kCanMono:
      m_window.SetCanMono(row, m_canMonoBox->GetSelectedIndex());
      break;
    default:
      break;
  }
}

// Adds the columns in shown order, which is independent of the order they are stored in.
void CVstWrapperTableHelper::AddColumns(CtrlTableView* table) {
  for (std::int32_t id : kShownOrder) table->AddColumn(Column(id));
}

// Gives each editable column its editor and every column its identifier. Version, File, Ins and
// Outs get no editor and stay read-only.
void CVstWrapperTableHelper::SetupColumns() {
  const struct {
    std::int32_t id;
    VCtrl::Ctrl* editor;
  } editors[] = {{kDisplayName, m_textBox}, {kVendor, m_textBox},           {kWrap, m_wrapBox},      {kMidi, m_midiBox},
                 {kType, m_typeBox},        {kForceValidation, m_forceBox}, {kCanMono, m_canMonoBox}};
  for (const auto& e : editors) {
    Column(e.id)->SetEditCtrl(e.editor);
    Column(e.id)->SetEditable(true);
  }
  for (const ColumnLayout& layout : kColumns) Column(layout.id)->SetId(layout.id);
}

// The remembered row may outlive its record: with row 4 remembered and the list since cut to 3
// records, the answer is -1.
std::int32_t CVstWrapperTableHelper::SelectedRow() { return m_selectedRow < RecordCount() ? m_selectedRow : -1; }

// Answers whether the cell may be edited, after loading the editors with the record's present
// values. Clicks on Version or File never start an edit but mark the row as selected.
bool CVstWrapperTableHelper::BeginEditCell(CtrlTableView*, CtrlTableColumn* column, std::int32_t row) {
  if (!column || row < 0 || row >= RecordCount()) return false;
  // A table edit while a run uses the list could change or remove what it works on.
  if (m_window.IsBusy()) return false;
  const CVstPluginInfo& record = m_window.Database()[static_cast<std::size_t>(row)];
  // All editors are loaded whatever the column, since SetValueForCell later reads the index
  // straight from the box: one left from another row would be written into this record. Any
  // nonzero value selects index 1.
  m_textBox->SetText(record.friendlyName.c_str());
  m_wrapBox->SelectIndex(record.doWrapping ? 1 : 0);
  m_midiBox->SelectIndex(record.isMidiFx ? 1 : 0);
  m_canMonoBox->SelectIndex(record.canMono ? 1 : 0);
  m_forceBox->SelectIndex(record.forceValidation ? 1 : 0);
  m_typeBox->SelectIndex(record.pluginCategory ? 1 : 0);
  const std::int32_t id = ColumnIdOf(column);
  // Replaces the name put in the shared text box above when the vendor is the cell being edited.
  if (id == kVendor) m_textBox->SetText(record.vendorName.c_str());
  // The range covers identifiers 1000 to 1005; CanMono, at 1010, lies beyond the read-only columns
  // and needs its own test.
  if ((id >= kDisplayName && id <= kVendor) || id == kCanMono) return true;
  if (id == kVersion || id == kFile) m_selectedRow = row;
  return false;
}
