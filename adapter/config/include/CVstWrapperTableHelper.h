#pragma once
// The plug-in table's data source and delegate: answers the table from the main window's
// database list, one colour per row by the record's state, and turns finished cell edits
// into calls of the window's field setters.
#include <cstdint>

#include "ICtrlTableViewDataSource.h"
#include "ICtrlTableViewDelegate.h"
#include "VColour.h"

namespace VFoundation {
class VText;
}
namespace VCtrl {
class CtrlComboBox;
class CtrlTextBox;
}  // namespace VCtrl

class CVstWrapperUI;
class CVstPluginInfo;

class CVstWrapperTableHelper : public VCtrl::ICtrlTableViewDataSource, public VCtrl::ICtrlTableViewDelegate {
 public:
  enum ColumnId : std::int32_t {
    kDisplayName = 1000,
    kWrap = 1001,
    kMidi = 1002,
    kType = 1003,
    kForceValidation = 1004,
    kVendor = 1005,
    kVersion = 1006,
    kFile = 1007,
    kIns = 1008,
    kOuts = 1009,
    kCanMono = 1010,
  };
  static constexpr int kColumnCount = 11;

  explicit CVstWrapperTableHelper(CVstWrapperUI& window);
  ~CVstWrapperTableHelper() override;
  CVstWrapperTableHelper(const CVstWrapperTableHelper&) = delete;
  CVstWrapperTableHelper& operator=(const CVstWrapperTableHelper&) = delete;

  std::int32_t NumberOfRows(VCtrl::CtrlTableView* table) override;
  VFoundation::VObject* ValueForCell(VCtrl::CtrlTableView* table, VCtrl::CtrlTableColumn* column,
                                     std::int32_t row) override;
  // Text columns take the edited string; the others read their combo box's index.
  void SetValueForCell(VCtrl::CtrlTableView* table, VCtrl::CtrlTableColumn* column, std::int32_t row,
                       VFoundation::VString* value) override;
  // Every column but force validation, in the table's order.
  virtual void AddColumns(VCtrl::CtrlTableView* table);
  // Edit controls, editability and identifiers.
  virtual void SetupColumns();
  // The selected row when below the count, else -1.
  virtual std::int32_t SelectedRow();

  bool BeginEditCell(VCtrl::CtrlTableView* table, VCtrl::CtrlTableColumn* column, std::int32_t row) override;

  VCtrl::CtrlTableColumn* Column(std::int32_t id) const;
  // The column's identifier in the list above, or -1. The table renumbers its columns by
  // position when it lays them out, so a column is known by itself, not by its id.
  std::int32_t ColumnIdOf(const VCtrl::CtrlTableColumn* column) const;
  VCtrl::CtrlTextBox* TextBox() const { return m_textBox; }
  VCtrl::CtrlComboBox* ComboBox(std::int32_t columnId) const;

  // The row's text colour: grey invalid, black unwrapped, green instrument, teal MIDI
  // effect, blue effect.
  static VFoundation::VColour RowColour(const CVstPluginInfo& record);

 private:
  std::int32_t RecordCount() const;

  CVstWrapperUI& m_window;
  VCtrl::CtrlTableColumn* m_columns[kColumnCount] = {};
  VCtrl::CtrlComboBox* m_wrapBox = nullptr;
  VCtrl::CtrlComboBox* m_midiBox = nullptr;
  VCtrl::CtrlComboBox* m_typeBox = nullptr;
  VCtrl::CtrlComboBox* m_forceBox = nullptr;
  VCtrl::CtrlComboBox* m_canMonoBox = nullptr;
  VCtrl::CtrlTextBox* m_textBox = nullptr;
  VFoundation::VText* m_cellText = nullptr;
  std::int32_t m_selectedRow = -1;
};
