#pragma once
// What a table view shows: its row count and each cell's value, and where edited values go.
// Row indexes may lie at or beyond the row count (a click below the last row selects such a
// row): answer those as empty and ignore edits of them.
#include <cstdint>

namespace VFoundation {
class VObject;
class VString;
}  // namespace VFoundation

namespace VCtrl {

class CtrlTableColumn;
class CtrlTableView;

class ICtrlTableViewDataSource {
 public:
  virtual ~ICtrlTableViewDataSource() = default;
  virtual std::int32_t NumberOfRows(CtrlTableView* table) = 0;
  // A VString (drawn black), a VText (in its colour) or a VImage; null for an empty cell.
  // It stays the data source's: the table uses it only while drawing the cell or filling
  // the edit control.
  virtual VFoundation::VObject* ValueForCell(CtrlTableView* table, CtrlTableColumn* column, std::int32_t row) = 0;
  // The edit control's string value after a committed edit.
  virtual void SetValueForCell(CtrlTableView* table, CtrlTableColumn* column, std::int32_t row,
                               VFoundation::VString* value) = 0;
};

}  // namespace VCtrl
