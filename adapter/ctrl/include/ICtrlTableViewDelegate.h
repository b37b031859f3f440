#pragma once
// Decides whether a table's cells may be edited and hears of selection changes and of the
// clipboard keys. Every operation has a default: no editing, nothing heard.
#include <cstdint>

namespace VCtrl {

class CtrlTableColumn;
class CtrlTableView;

class ICtrlTableViewDelegate {
 public:
  virtual ~ICtrlTableViewDelegate() = default;
  // A click or key selected another row that was already in view.
  virtual void SelectionChanged(CtrlTableView* table);
  // True lets the column open its edit control over the cell.
  virtual bool BeginEditCell(CtrlTableView* table, CtrlTableColumn* column, std::int32_t row);
  // Control with X, C or V released.
  virtual void CutSelection(CtrlTableView* table);
  virtual void CopySelection(CtrlTableView* table);
  virtual void PasteSelection(CtrlTableView* table);
};

}  // namespace VCtrl
