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
  // Notifications the table never sends. They hold their places among the delegate's
  // operations, so that the ones it sends keep theirs.
  virtual void ReservedNotification1(CtrlTableView* table);
  virtual void ReservedNotification2(CtrlTableView* table);
  virtual void ReservedNotification3(CtrlTableView* table);
  virtual bool ReservedNotification4(CtrlTableView* table);
  virtual bool ReservedNotification5(CtrlTableView* table);
  virtual void ReservedNotification6(CtrlTableView* table);
  // A click or key selected another row that was already in view.
  virtual void SelectionChanged(CtrlTableView* table);
  virtual void ReservedNotification7(CtrlTableView* table);
  // True lets the column open its edit control over the cell.
  virtual bool BeginEditCell(CtrlTableView* table, CtrlTableColumn* column, std::int32_t row);
  virtual void ReservedNotification8(CtrlTableView* table, std::int32_t value);
  // Control with X, C or V released.
  virtual void CutSelection(CtrlTableView* table);
  virtual void CopySelection(CtrlTableView* table);
  virtual void PasteSelection(CtrlTableView* table);
};

}  // namespace VCtrl
