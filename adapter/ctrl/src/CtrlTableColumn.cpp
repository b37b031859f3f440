/*
 * One column of a table view: it draws its cells from the table's data source and lets a cell be
 * edited in place. A press or double click asks the table's delegate, then makes the edit control
 * a child lying over the cell. The control reports back to OnEvent, which takes it out again and
 * hands a confirmed text to the data source. The link to the table is set and cleared by the
 * table, and delegates and data sources can cause that in mid-call, so m_table is tested again
 * after such calls.
 */
#include "CtrlTableColumn.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "CtrlTableHeaderCell.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "HeldObject.h"
#include "ICtrlTableViewDataSource.h"
#include "ICtrlTableViewDelegate.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VImage.h"
#include "VText.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tableColumnRecord{nullptr};

VObject* MakeColumn(VClass*) { return new (std::nothrow) CtrlTableColumn(); }

}  // namespace

CtrlTableColumn::CtrlTableColumn(VClass* record) : Ctrl(record ? record : CtrlTableColumn::StaticClass()) {}

CtrlTableColumn::~CtrlTableColumn() {
  if (m_headerCell) m_headerCell->Release();
  if (m_editCtrl) {
    // A shared edit control must not keep reporting to a column that is gone.
    if (m_editCtrl->GetListener() == this) m_editCtrl->SetListener(nullptr);
    m_editCtrl->Release();
  }
}

VClass* CtrlTableColumn::StaticClass() {
  return VClass::Obtain(g_tableColumnRecord, {"CtrlTableColumn", &Ctrl::StaticClass, &MakeColumn, nullptr, nullptr,
                                              sizeof(CtrlTableColumn)});
}

void CtrlTableColumn::SetTitle(const char* title) {
  // The new cell is complete before the old one goes, so the title passed in may be the old cell's
  // own text.
  auto* cell = new CtrlTableHeaderCell();
  cell->SetTitle(title);
  if (m_headerCell) m_headerCell->Release();
  m_headerCell = cell;
}

void CtrlTableColumn::SetWidth(std::int32_t width) {
  // std::clamp needs its lower bound not to exceed the upper one, which the inner max ensures:
  // with minimum 20 and maximum 10 the upper bound becomes 20. The outer max keeps negative limits
  // from giving a negative width.
  const std::int32_t held = std::max(0, std::clamp(width, m_minWidth, std::max(m_minWidth, m_maxWidth)));
  SetFrame(m_position.x, m_position.y, held, m_size.height);
}

// A maximum below the minimum pulls the minimum down: with minimum 50, setting 30 makes both 30.
// The present width is not touched until the next SetWidth.
void CtrlTableColumn::SetMaxWidth(std::int32_t width) {
  m_maxWidth = width;
  if (m_minWidth > width) m_minWidth = width;
}

void CtrlTableColumn::SetEditCtrl(Ctrl* control) {
  if (control == m_editCtrl) return;
  // Retained before the old control is released, in case the old one held the last reference to
  // the new one.
  if (control) control->Retain();
  if (m_editCtrl) m_editCtrl->Release();
  m_editCtrl = control;
}

// There is no separate flag: a cell is being edited exactly while the edit control is a child of
// this column. A control shared between columns counts only for the one it sits in.
bool CtrlTableColumn::IsEditing() const { return m_editCtrl && m_editCtrl->GetParent() == this; }

void CtrlTableColumn::EndEdit() {
  if (IsEditing()) RemoveChild(m_editCtrl);
}

// The index counts lines from the top of the visible area, not rows of the data. The caller makes
// sure there is an edit control, and the column becomes its listener so that OnEvent hears the end
// of the edit.
void CtrlTableColumn::OpenEditCtrl(std::int32_t index) {
  m_editCtrl->Create(1, {{0, index * CtrlTableView::kRowHeight}, {m_size.width, CtrlTableView::kRowHeight}}, this,
                     this);
}

bool CtrlTableColumn::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  if (!m_editable || !m_editCtrl || !m_table) return false;
  // Keeps the column alive to the end of the method, even if the delegate drops the table and with
  // it the last other reference.
  HeldObject self(this);
  const std::int32_t index = point.y / CtrlTableView::kRowHeight;
  const std::int32_t row = index + m_table->GetFirstVisibleRow();
  m_table->SelectRow(row);
  // The delegate may take the table down meanwhile: it then lets go of its columns.
  ICtrlTableViewDelegate* delegate = m_table ? m_table->GetDelegate() : nullptr;
  // Asked about the row clicked, not the selection it was limited to: a click below the
  // last row must not open the last row's cell.
  if (!delegate || !delegate->BeginEditCell(m_table, this, row)) return true;
  // The delegate has run since the first test and may have removed the table or changed the edit
  // control.
  if (!m_table || !m_editCtrl) return true;
  HeldObject edit(m_editCtrl);
  Ctrl* control = m_editCtrl;
  OpenEditCtrl(index);
  SetCaptureCtrl(control);
  // Filled before the click reaches it: a text box opens its field on the press with the
  // text it holds, and a combo box opens its list on the cell's choice.
  FillEditCtrl(control);
  control->OnLeftButtonDown({point.x, point.y - index * CtrlTableView::kRowHeight}, modifiers);
  Invalidate();
  return true;
}

// Only text can be edited: a VString goes in as it is, a VText by way of a temporary string
// without its colour. For an image or a null value the control keeps the text it had.
void CtrlTableColumn::FillEditCtrl(Ctrl* control) {
  ICtrlTableViewDataSource* source = m_table ? m_table->GetDataSource() : nullptr;
  if (!source) return;
  VObject* value = source->ValueForCell(m_table, this, m_table->GetSelectedRow());
  if (auto* text = dynamic_cast<VString*>(value)) {
    control->SetStringValue(text);
  } else if (auto* coloured = dynamic_cast<VFoundation::VText*>(value)) {
    VString string;
    string.SetString(coloured->GetText());
    control->SetStringValue(&string);
  }
}

bool CtrlTableColumn::OnDoubleClick(const SPoint&, std::uint32_t modifiers) {
  if (!m_editable || !m_editCtrl || !m_table) return true;
  ICtrlTableViewDelegate* delegate = m_table->GetDelegate();
  const std::int32_t selected = m_table->GetSelectedRow();
  HeldObject self(this);
  if (!delegate || !delegate->BeginEditCell(m_table, this, selected)) return true;
  if (!m_table || !m_editCtrl) return true;
  HeldObject edit(m_editCtrl);
  Ctrl* control = m_editCtrl;
  OpenEditCtrl(selected - m_table->GetFirstVisibleRow());
  Invalidate();
  control->OnDoubleClick({0, 0}, modifiers);
  return true;
}

bool CtrlTableColumn::OnMouseMove(const SPoint&, std::uint32_t) { return false; }

std::int32_t CtrlTableColumn::OnEvent(CtrlEvent* event) {
  if (!event || !event->source) return 0;
  // Copied first: ending the edit may send other events through the shared event.
  const std::int32_t type = event->type;
  Ctrl* control = event->source;
  if (type != kEventActivated && type != kEventEditEndedWithoutCommit) return 0;
  HeldObject self(this);
  // EndEdit removes the control from its parent, yet its text is read afterwards, so it has to be
  // kept alive until then.
  HeldObject edit(control);
  // Closed before the value is stored, so the data source is called with no edit open in this
  // column. An edit ended without commit stops here, and its text is dropped.
  EndEdit();
  Invalidate();
  if (type == kEventActivated && m_table && m_table->GetDataSource()) {
    VString value;
    value.SetString(control->GetStringValue());
    m_table->GetDataSource()->SetValueForCell(m_table, this, m_table->GetSelectedRow(), &value);
  }
  return 0;
}

void CtrlTableColumn::DrawContent(IGraphicsContext& context) {
  ICtrlTableViewDataSource* source = m_table ? m_table->GetDataSource() : nullptr;
  if (!source) {
    Draw(context, 0, kDepthHighest);
    return;
  }
  auto* style = dynamic_cast<CtrlTableViewStyle*>(m_table->GetStyle());
  const std::int32_t rowHeight = CtrlTableView::kRowHeight;
  const std::int32_t first = m_table->GetFirstVisibleRow();
  const std::int32_t visible = m_table->GetVisibleRows();
  const std::int32_t selected = m_table->GetSelectedRow();
  // Rows below the column's own height are never seen, however many a form asks for.
  const std::int32_t last = std::min(visible, std::max(0, m_size.height) / rowHeight + 1);
  context.SaveState();
  context.ClipRect(0, 0, m_size.width, m_size.height);
  context.SetFont(GetDefaultFont());
  try {
    for (std::int32_t i = 0; i <= last; ++i) {
      const std::int32_t row = first + i;
      const std::int32_t y = i * rowHeight;
      if (style && style->HasFlag(kTableStriped)) {
        // Chosen by the data row, not the line on screen, so a row keeps its colour while the
        // table scrolls.
        std::int32_t role = (row % 2 != 0) ? kTableOddRows : kTableEvenRows;
        if (row == selected && m_table->IsRowVisible(row)) role = kTableSelectedRow;
        context.FillRect(1, y, m_size.width, rowHeight, style->GetColour(role));
      }
      if (i >= visible) continue;
      VObject* value = source->ValueForCell(m_table, this, row);
      if (auto* text = dynamic_cast<VString*>(value)) {
        context.DrawText(2, y, text->CString(), kBlack);
      } else if (auto* coloured = dynamic_cast<VFoundation::VText*>(value)) {
        context.DrawText(2, y, coloured->GetText(), coloured->GetColour());
      } else if (auto* image = dynamic_cast<VFoundation::VImage*>(value)) {
        context.DrawImage(image, 2, y);
      }
    }
  } catch (...) {
    // The saved state has to be undone on this way out too, or the clip and font would stay on the
    // context.
    context.RestoreState();
    // What the data source threw is not for the drawing guard to know.
    throw 1;
  }
  context.RestoreState();
  // Drawn after the clip is lifted, because x = width lies just outside the clipped area.
  if (style && style->HasFlag(kTableColumnLines))
    context.DrawLine(m_size.width, 0, m_size.width, m_size.height, style->GetColour(kTableColumnSeparators));
  // Children come last, so an open edit control covers the cell text beneath it.
  Draw(context, 0, kDepthHighest);
}

}  // namespace VCtrl
