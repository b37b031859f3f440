/*
 * A scrolling table built from a header, columns and two sliders. The data source supplies the row
 * count and cell values, the columns draw the cells, and the delegate hears about selection and
 * clipboard keys. The scroll position exists twice, as m_firstVisibleRow and as the vertical
 * slider's value between 0 and 1: ScrollToRow derives the slider from the row, OnEvent the row
 * from the slider. Create has to run before columns are laid out, since LayoutColumns waits for a
 * parent.
 */
#include "CtrlTableView.h"

#include <algorithm>
#include <new>

#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeaderView.h"
#include "CtrlTableViewStyle.h"
#include "ICtrlTableViewDataSource.h"
#include "ICtrlTableViewDelegate.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VObjectArray.h"
#include "win/input.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tableViewRecord{nullptr};

VObject* MakeTableView(VClass*) { return new (std::nothrow) CtrlTableView(); }

}  // namespace

CtrlTableView::CtrlTableView(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlTableView::StaticClass(), style),
      m_header(new CtrlTableHeaderView()),
      m_columns(VFoundation::VObjectArray::Create()),
      m_verticalSlider(new CtrlSlider()),
      m_horizontalSlider(new CtrlSlider()) {
  m_header->SetTable(this);
}

CtrlTableView::~CtrlTableView() {
  // The parts may outlive the table in someone else's hands: they must not point back.
  m_header->SetTable(nullptr);
  m_header->Release();
  for (std::int32_t i = 0; i < m_columns->Count(); ++i)
    if (auto* column = static_cast<CtrlTableColumn*>(m_columns->ObjectAtIndex(i))) column->SetTable(nullptr);
  m_columns->Release();
  m_verticalSlider->Release();
  m_horizontalSlider->Release();
}

VClass* CtrlTableView::StaticClass() {
  return VClass::Obtain(g_tableViewRecord,
                        {"CtrlTableView", &Ctrl::StaticClass, &MakeTableView, nullptr, nullptr, sizeof(CtrlTableView)});
}

void CtrlTableView::SetDataSource(ICtrlTableViewDataSource* source) {
  m_dataSource = source;
  UpdateSlider(true);
}

// Columns may be added before the table is placed: LayoutColumns then does nothing, and Create
// lays them out later.
void CtrlTableView::AddColumn(CtrlTableColumn* column) {
  if (!column) return;
  column->SetTable(this);
  m_columns->AddObject(column);
  LayoutColumns();
}

std::int32_t CtrlTableView::GetRowCount() { return m_dataSource ? m_dataSource->NumberOfRows(this) : 0; }

// Zero unless the header is really a child, so callers need not ask whether the style wants one.
std::int32_t CtrlTableView::GetHeaderHeight() const {
  return m_header->GetParent() == this ? m_header->GetSize().height : 0;
}

bool CtrlTableView::IsRowVisible(std::int32_t row) const {
  // The upper end is excluded: with first row 10 and 8 visible rows, 10 to 17 count as visible.
  return row >= m_firstVisibleRow && row < m_firstVisibleRow + m_visibleRows;
}

bool CtrlTableView::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  Ctrl::Create(id, rect, parent, listener);
  auto* style = dynamic_cast<CtrlTableViewStyle*>(m_style);
  const std::int32_t W = m_size.width;
  const std::int32_t H = m_size.height;
  const std::int32_t T = m_sliderThickness;
  const bool header = !m_style || m_style->HasFlag(kTableHeader);
  const bool vertical = !m_style || m_style->HasFlag(kTableVerticalSlider);
  const bool horizontal = !m_style || m_style->HasFlag(kTableHorizontalSlider);
  const std::int32_t h = m_style && m_style->HasFlag(kTableHeader) ? kHeaderHeight : 0;
  // A is the height left for rows and C the width left beside the vertical slider. If H were 200,
  // the header 20, the slider 16 and a row 20, A would be 164 and 8 full rows would fit, with 4
  // pixels over.
  const std::int32_t A = H - h - (m_style && m_style->HasFlag(kTableHorizontalSlider) ? T : 0);
  const std::int32_t C = W - (m_style && m_style->HasFlag(kTableVerticalSlider) ? T : 0);
  m_visibleRows = A / kRowHeight;
  m_firstVisibleRow = 0;
  if (header) {
    m_header->Create(1, {{0, 0}, {W, h}}, this, this);
    m_header->SetDepth(2);
  }
  if (vertical) {
    // OnEvent recognises this slider by its id 2. The horizontal one has 3 and the columns start
    // at 100, so the ids must stay apart.
    m_verticalSlider->Create(2, {{C, h}, {T, A}}, this, this);
    m_verticalSlider->SetDepth(2);
  }
  if (horizontal) {
    m_horizontalSlider->Create(3, {{0, H - T}, {C, T}}, this, this);
    m_horizontalSlider->SetDepth(2);
  }
  LayoutColumns();
  UpdateSlider(true);
  if (style) {
    m_verticalSlider->SetStyle(style->GetSliderStyle());
    m_horizontalSlider->SetStyle(style->GetHorizontalSliderStyle());
  }
  return true;
}

// Safe to repeat: it places every column anew from its current width. Widths 50 and 80 give x 0
// and 50, and the height is what header and horizontal slider leave free, each counted only while
// it is a child.
void CtrlTableView::LayoutColumns() {
  if (!m_parent) return;
  const std::int32_t headerHeight = GetHeaderHeight();
  const std::int32_t sliderHeight = m_horizontalSlider->GetParent() == this ? m_horizontalSlider->GetSize().height : 0;
  const std::int32_t height = m_size.height - headerHeight - sliderHeight;
  std::int32_t x = 0;
  for (std::int32_t i = 0; i < m_columns->Count(); ++i) {
    auto* column = static_cast<CtrlTableColumn*>(m_columns->ObjectAtIndex(i));
    if (!column) continue;
    const std::int32_t width = column->GetSize().width;
    column->Create(100 + i, {{x, headerHeight}, {width, height}}, this, this);
    column->SetDepth(1);
    x += width;
  }
  // Sorted once all depths are set: 1 for the columns, 2 for header and sliders.
  SortChildrenByDepth();
}

float CtrlTableView::VisibleFraction() {
  const std::int32_t rows = GetRowCount();
  // An empty table counts as wholly visible, which also avoids dividing by zero. Otherwise 8
  // visible rows of 20 give 0.4.
  if (rows <= 0) return 1.0f;
  return std::min(1.0f, static_cast<float>(m_visibleRows) / static_cast<float>(rows));
}

void CtrlTableView::UpdateSlider(bool resetValue) {
  const float fraction = VisibleFraction();
  m_verticalSlider->SetThumbProportion(fraction);
  // A slider with nothing to scroll is hidden and disabled rather than removed, so it is still a
  // child of the table.
  m_verticalSlider->SetVisible(fraction < 1.0f);
  m_verticalSlider->SetEnabled(fraction < 1.0f);
  if (resetValue) m_verticalSlider->SetFloatValue(0.0f);
}

void CtrlTableView::ScrollToRow(std::int32_t row) {
  // The number of rows that do not fit, which is also the highest first row. With 20 rows and 8
  // visible it is 12: row 6 sets the slider to 0.5, and row 15 is cut to 12 and sets 1.0. If
  // everything fits, it is zero or less and the first row stays 0.
  const std::int32_t hidden = GetRowCount() - m_visibleRows;
  m_firstVisibleRow = std::max(0, std::min(row, hidden));
  m_verticalSlider->SetFloatValue(hidden > 0 ? static_cast<float>(m_firstVisibleRow) / static_cast<float>(hidden)
                                             : 0.0f);
  Invalidate();
}

void CtrlTableView::SelectRow(std::int32_t row) {
  // Limited to the existing rows, so key handlers may pass one too few or too many. In an empty
  // table the upper limit is -1 and the outer max makes it 0.
  row = std::max(0, std::min(row, GetRowCount() - 1));
  m_selectedRow = row;
  if (IsRowVisible(row)) {
    Invalidate();
    if (m_delegate) m_delegate->SelectionChanged(this);
  } else if (row >= m_firstVisibleRow) {
    // Scrolls just far enough for the row to be the last line: row 14 with 8 visible rows gives
    // first row 7, showing 7 to 14. A row above the view becomes the first line instead.
    ScrollToRow(row + 1 - m_visibleRows);
  } else {
    ScrollToRow(row);
  }
}

// EndEdit only takes the edit control out of its column; it does not itself pass the text to the
// data source.
void CtrlTableView::EndCellEdits() {
  for (std::int32_t i = 0; i < m_columns->Count(); ++i)
    if (auto* column = static_cast<CtrlTableColumn*>(m_columns->ObjectAtIndex(i))) column->EndEdit();
}

std::int32_t CtrlTableView::OnEvent(CtrlEvent* event) {
  if (!event) return 0;
  if (event->type == kEventMouseEntered || event->type == kEventMouseLeft) {
    if (m_listener) m_listener->OnEvent(event);
    return 0;
  }
  if (event->type != kEventActivated || !event->source || event->source->GetId() != 2) return 0;
  const std::int32_t hidden = std::max(0, GetRowCount() - m_visibleRows);
  // The reverse of ScrollToRow: 0.5 with 12 hidden rows gives row 6. The row is set directly,
  // since ScrollToRow would write a value back to the slider that is just reporting.
  const std::int32_t first = Truncate(static_cast<double>(m_verticalSlider->GetFloatValue()) * hidden);
  if (first != m_firstVisibleRow) {
    m_firstVisibleRow = first;
    Invalidate();
  }
  return 0;
}

bool CtrlTableView::OnLeftButtonDown(const SPoint& point, std::uint32_t) {
  const std::int32_t y = point.y - GetHeaderHeight();
  // A press on the header gives a negative y and is left unclaimed. Below it a press is claimed
  // even on the row already selected, but the delegate hears only of a change.
  if (y < 0) return false;
  const std::int32_t row = y / kRowHeight + m_firstVisibleRow;
  if (row != m_selectedRow) {
    m_selectedRow = row;
    Invalidate();
    if (m_delegate) m_delegate->SelectionChanged(this);
  }
  return true;
}

bool CtrlTableView::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  if (m_verticalSlider->GetParent() != this) return false;
  // An open edit control sits at a fixed line of its column, so after scrolling it would cover the
  // cell of another row.
  EndCellEdits();
  Invalidate();
  return m_verticalSlider->OnMouseWheel(point, delta, modifiers);
}

bool CtrlTableView::OnKeyDown(std::int32_t key, std::uint32_t) {
  switch (key) {
    case win::VK_PRIOR:
      // Pages overlap by one row. From first row 10 with 8 visible, page up goes to 3 and keeps
      // row 10 as the last line, while page down goes to 17, the former last line. SelectRow comes
      // second because it needs the first row after ScrollToRow has limited it.
      ScrollToRow(m_firstVisibleRow - m_visibleRows + 1);
      SelectRow(m_firstVisibleRow);
      return true;
    case win::VK_NEXT:
      ScrollToRow(m_firstVisibleRow + m_visibleRows - 1);
      SelectRow(m_firstVisibleRow + m_visibleRows - 1);
      return true;
    case win::VK_END:
      SelectRow(GetRowCount() - 1);
      return true;
    case win::VK_HOME:
      SelectRow(0);
      return true;
    case win::VK_UP:
      SelectRow(m_selectedRow - 1);
      return true;
    case win::VK_DOWN:
      SelectRow(m_selectedRow + 1);
      return true;
    default:
      return false;
  }
}

bool CtrlTableView::OnKeyUp(std::int32_t key, std::uint32_t modifiers) {
  // The table has no clipboard code of its own, so without a delegate there is nothing to do. The
  // letters serve as key codes because Windows uses the capital letter's character code for them.
  if ((modifiers & kModControl) == 0 || !m_delegate) return false;
  switch (key) {
    case 'X':
      m_delegate->CutSelection(this);
      break;
    case 'C':
      m_delegate->CopySelection(this);
      break;
    case 'V':
      m_delegate->PasteSelection(this);
      break;
    default:
      break;
  }
  return false;
}

void CtrlTableView::DrawContent(IGraphicsContext& context) {
  // The row count can change without the table being told, so the slider is refreshed at each
  // drawing; false keeps its position.
  UpdateSlider(false);
  m_verticalSlider->SetDepth(2);
  auto* style = dynamic_cast<CtrlTableViewStyle*>(m_style);
  // The bar is painted before the children, so the column text lands on top of it. Row 12 with
  // first row 10 is two row heights below the header.
  if (IsRowVisible(m_selectedRow)) {
    const std::int32_t y = GetHeaderHeight() + (m_selectedRow - m_firstVisibleRow) * kRowHeight;
    context.FillRect(0, y, m_size.width, kRowHeight, style ? style->GetColour(kTableSelectedRow) : kGrey);
  }
  Draw(context, 0, kDepthHighest);
  context.FrameRect(0, 0, m_size.width, m_size.height, style ? style->GetColour(kTableOutline) : kBlack);
}

}  // namespace VCtrl
