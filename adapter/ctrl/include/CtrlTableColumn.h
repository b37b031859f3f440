#pragma once
// One column of a table view: a child control over the rows area that draws its cells from
// the table's data source and, when editable, opens its edit control (a text box or combo
// box) over a clicked cell. The edit control reports back to the column: event 9 stores
// its string value through the data source, 11 just closes it.
#include "Ctrl.h"

namespace VCtrl {

class CtrlTableHeaderCell;
class CtrlTableView;

class CtrlTableColumn : public Ctrl, public ICtrlListener {
 public:
  explicit CtrlTableColumn(VClass* record = nullptr);
  ~CtrlTableColumn() override;

  static VClass* StaticClass();

  // Stripes and cell values of the visible rows, then the edit control while editing.
  // A failing data source surfaces as an exception for the drawing guard.
  void DrawContent(IGraphicsContext& context) override;
  // Selects the clicked row and, when the delegate agrees, edits its cell.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // Always taken; edits the selected row's cell when the delegate agrees.
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  // From the edit control.
  std::int32_t OnEvent(CtrlEvent* event) override;

  // A new header cell holding the title replaces the old one.
  void SetTitle(const char* title);
  CtrlTableHeaderCell* GetHeaderCell() const { return m_headerCell; }
  // Held to [minimum, maximum] and not below 0; the table lays it out at its next layout.
  void SetWidth(std::int32_t width);
  // Lowers the minimum to it when that was above.
  void SetMaxWidth(std::int32_t width);
  std::int32_t GetMaxWidth() const { return m_maxWidth; }
  std::int32_t GetMinWidth() const { return m_minWidth; }
  void SetEditable(bool editable) { m_editable = editable; }
  bool IsEditable() const { return m_editable; }
  // Retained; may be shared by several columns.
  void SetEditCtrl(Ctrl* control);
  Ctrl* GetEditCtrl() const { return m_editCtrl; }
  // Not retained.
  void SetTable(CtrlTableView* table) { m_table = table; }
  CtrlTableView* GetTable() const { return m_table; }
  // Takes the edit control out of the column, if it is there.
  void EndEdit();
  bool IsEditing() const;

 private:
  // Places the edit control over visible row `index` with this column as its listener.
  void OpenEditCtrl(std::int32_t index);
  // The selected row's cell value, as a string, into the edit control.
  void FillEditCtrl(Ctrl* control);

  CtrlTableHeaderCell* m_headerCell = nullptr;
  CtrlTableView* m_table = nullptr;
  std::int32_t m_maxWidth = 10000;
  std::int32_t m_minWidth = 0;
  bool m_editable = false;
  Ctrl* m_editCtrl = nullptr;
};

}  // namespace VCtrl
