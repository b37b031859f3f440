#pragma once
// A data source, a delegate and an edit control that record what a table view asks of them.
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ctrl.h"
#include "CtrlEvent.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "ICtrlTableViewDataSource.h"
#include "ICtrlTableViewDelegate.h"
#include "VString.h"
#include "VText.h"

namespace ctrltest {

// Cells "r<row>c<column id>" as VStrings, or as VTexts in `textColour` for the column with
// id `textColumn`; rows at or beyond the count are empty.
class TableSource : public VCtrl::ICtrlTableViewDataSource {
 public:
  explicit TableSource(std::int32_t rows) : rows(rows) {}
  ~TableSource() override {
    for (auto* cell : cells) cell->Release();
  }
  TableSource(const TableSource&) = delete;
  TableSource& operator=(const TableSource&) = delete;

  std::int32_t NumberOfRows(VCtrl::CtrlTableView*) override { return rows; }
  VFoundation::VObject* ValueForCell(VCtrl::CtrlTableView*, VCtrl::CtrlTableColumn* column, std::int32_t row) override {
    if (throwOnCell) throw std::runtime_error("cell");
    if (row < 0 || row >= rows) return nullptr;
    const std::string text = "r" + std::to_string(row) + "c" + std::to_string(column->GetId());
    if (column->GetId() == textColumn) {
      auto* coloured = new VFoundation::VText();
      coloured->SetText(text.c_str());
      coloured->SetColour(textColour);
      cells.push_back(coloured);
      return coloured;
    }
    auto* value = new VFoundation::VString(text.c_str());
    cells.push_back(value);
    return value;
  }
  void SetValueForCell(VCtrl::CtrlTableView*, VCtrl::CtrlTableColumn* column, std::int32_t row,
                       VFoundation::VString* value) override {
    edits.push_back(std::to_string(column->GetId()) + ":" + std::to_string(row) + "=" + value->CString());
    if (onEdit) onEdit();
  }

  std::int32_t rows;
  std::int32_t textColumn = -1;
  VFoundation::VColour textColour{0, 0, 255, 255};
  bool throwOnCell = false;
  std::vector<std::string> edits;
  std::function<void()> onEdit;
  std::vector<VFoundation::VObject*> cells;  // kept alive while the table may draw them
};

class TableDelegate : public VCtrl::ICtrlTableViewDelegate {
 public:
  void SelectionChanged(VCtrl::CtrlTableView* table) override {
    changes.push_back(table->GetSelectedRow());
    if (onChange) onChange();
  }
  bool BeginEditCell(VCtrl::CtrlTableView*, VCtrl::CtrlTableColumn* column, std::int32_t row) override {
    asked.push_back(std::to_string(column->GetId()) + ":" + std::to_string(row));
    return allowEdit && row < editableRows;
  }
  void CutSelection(VCtrl::CtrlTableView*) override { clipboard.push_back("cut"); }
  void CopySelection(VCtrl::CtrlTableView*) override { clipboard.push_back("copy"); }
  void PasteSelection(VCtrl::CtrlTableView*) override { clipboard.push_back("paste"); }

  bool allowEdit = true;
  // Rows at or beyond this are refused, as a delegate backed by that many records does.
  std::int32_t editableRows = std::numeric_limits<std::int32_t>::max();
  std::vector<std::int32_t> changes;
  std::vector<std::string> asked;
  std::vector<std::string> clipboard;
  std::function<void()> onChange;
};

// An edit control that ends its own edits from inside its own handlers, the way a text box
// ends one on Enter or Escape, and touches itself after reporting.
class EditProbe : public VCtrl::Ctrl {
 public:
  bool OnLeftButtonDown(const VCtrl::SPoint& p, std::uint32_t) override {
    calls.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
  bool OnLeftButtonUp(const VCtrl::SPoint&, std::uint32_t) override {
    calls.push_back("up");
    return true;
  }
  bool OnDoubleClick(const VCtrl::SPoint& p, std::uint32_t) override {
    calls.push_back("dbl " + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
  void SetStringValue(VFoundation::VString* value) override {
    text = value ? value->CString() : "";
    calls.push_back("value " + text);
  }
  const char* GetStringValue() override { return text.c_str(); }
  // Event 9 (commit) or 11 (cancel), sent the way an edit control's key handler sends it.
  void Finish(bool commit) {
    SendEvent(commit ? VCtrl::kEventActivated : VCtrl::kEventEditEndedWithoutCommit, 0);
    finished += 1;
    calls.push_back(GetParent() ? "still placed" : "removed");
  }

  std::string text;
  std::vector<std::string> calls;
  int finished = 0;
};

}  // namespace ctrltest
