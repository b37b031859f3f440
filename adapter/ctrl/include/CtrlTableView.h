#pragma once
// Rows of cells in columns with a header line of titles, a vertical scroll slider, row
// selection by mouse and keys, and in-place editing through the columns. It holds no data:
// a data source answers the rows and cells and takes edits back; a delegate allows edits
// and hears of selection changes and clipboard keys.
//
// Order of use: construct, set the slider thickness, add the columns, set data source and
// delegate, Create under a parent (the columns become children then), SelectRow.
#include "Ctrl.h"

namespace VFoundation {
class VObjectArray;
}

namespace VCtrl {

class CtrlSlider;
class CtrlTableColumn;
class CtrlTableHeaderView;
class ICtrlTableViewDataSource;
class ICtrlTableViewDelegate;

class CtrlTableView : public Ctrl, public ICtrlListener {
 public:
  static constexpr std::int32_t kRowHeight = 15;
  static constexpr std::int32_t kHeaderHeight = 15;

  // Makes the header view, an empty column list and both sliders (without style).
  explicit CtrlTableView(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlTableView() override;

  static VClass* StaticClass();

  // Places the header, the sliders and the columns by the style's flags.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // Selection bar, parts, outline.
  void DrawContent(IGraphicsContext& context) override;
  // Selects the row under the point (not held to the row count); the header is not taken.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // Ends cell edits and turns the vertical slider.
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  // Paging, Home, End, Up, Down.
  bool OnKeyDown(std::int32_t key, std::uint32_t modifiers) override;
  // Control with X, C, V tells the delegate; always unhandled.
  bool OnKeyUp(std::int32_t key, std::uint32_t modifiers) override;
  // From the parts: hover is passed on, the vertical slider scrolls.
  std::int32_t OnEvent(CtrlEvent* event) override;

  // Not retained. Setting the data source resets the slider.
  void SetDataSource(ICtrlTableViewDataSource* source);
  ICtrlTableViewDataSource* GetDataSource() const { return m_dataSource; }
  void SetDelegate(ICtrlTableViewDelegate* delegate) { m_delegate = delegate; }
  ICtrlTableViewDelegate* GetDelegate() const { return m_delegate; }
  // Retained; null is ignored.
  void AddColumn(CtrlTableColumn* column);
  VFoundation::VObjectArray* GetColumns() const { return m_columns; }
  CtrlTableHeaderView* GetHeaderView() const { return m_header; }
  CtrlSlider* GetVerticalSlider() const { return m_verticalSlider; }
  CtrlSlider* GetHorizontalSlider() const { return m_horizontalSlider; }
  // Before Create.
  void SetSliderThickness(std::int32_t thickness) { m_sliderThickness = thickness; }

  // Held to the rows; a row out of view is scrolled into view without telling the delegate.
  void SelectRow(std::int32_t row);
  void ScrollToRow(std::int32_t row);
  // Visible rows over the row count, at most 1.
  float VisibleFraction();
  void EndCellEdits();
  // Creates the columns side by side under the header, once the table has a parent.
  void LayoutColumns();
  // The vertical slider's thumb, visibility and (when asked) value from the visible share.
  void UpdateSlider(bool resetValue);

  std::int32_t GetRowCount();
  std::int32_t GetVisibleRows() const { return m_visibleRows; }
  std::int32_t GetFirstVisibleRow() const { return m_firstVisibleRow; }
  std::int32_t GetSelectedRow() const { return m_selectedRow; }
  // 0 while the header is not part of the table.
  std::int32_t GetHeaderHeight() const;
  bool IsRowVisible(std::int32_t row) const;

 private:
  ICtrlTableViewDataSource* m_dataSource = nullptr;
  ICtrlTableViewDelegate* m_delegate = nullptr;
  CtrlTableHeaderView* m_header = nullptr;
  VFoundation::VObjectArray* m_columns = nullptr;
  CtrlSlider* m_verticalSlider = nullptr;
  CtrlSlider* m_horizontalSlider = nullptr;
  std::int32_t m_visibleRows = 0;
  std::int32_t m_firstVisibleRow = 0;
  std::int32_t m_selectedRow = 0;
  std::int32_t m_sliderThickness = 10;
};

}  // namespace VCtrl
