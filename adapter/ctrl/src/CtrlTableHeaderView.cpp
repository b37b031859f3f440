/*
 * Paints the heading row of a table from the table's own column list, so titles follow the order
 * and widths of the columns without any layout kept here. The link to the table is set by the
 * table's constructor and cleared by its destructor. Without a table only the background, children
 * and outline are drawn, and without a table style plain colours stand in.
 */
#include "CtrlTableHeaderView.h"

#include <new>

#include "CtrlTableColumn.h"
#include "CtrlTableHeaderCell.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VObjectArray.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tableHeaderViewRecord{nullptr};

VObject* MakeHeaderView(VClass*) { return new (std::nothrow) CtrlTableHeaderView(); }

const VColour kLightGrey(192, 192, 192, 255);

}  // namespace

CtrlTableHeaderView::CtrlTableHeaderView(VClass* record) : Ctrl(record ? record : CtrlTableHeaderView::StaticClass()) {}

CtrlTableHeaderView::~CtrlTableHeaderView() = default;

VClass* CtrlTableHeaderView::StaticClass() {
  return VClass::Obtain(g_tableHeaderViewRecord, {"CtrlTableHeaderView", &Ctrl::StaticClass, &MakeHeaderView, nullptr,
                                                  nullptr, sizeof(CtrlTableHeaderView)});
}

bool CtrlTableHeaderView::OnMouseMove(const SPoint&, std::uint32_t) { return false; }

void CtrlTableHeaderView::DrawContent(IGraphicsContext& context) {
  auto* style = m_table ? dynamic_cast<CtrlTableViewStyle*>(m_table->GetStyle()) : nullptr;
  const VColour& background = style ? style->GetColour(kTableHeaderBackground) : kLightGrey;
  const VColour& titles = style ? style->GetColour(kTableHeaderTitles) : kBlack;
  const VColour& separators = style ? style->GetColour(kTableHeaderSeparators) : kGrey;
  const VColour& outline = style ? style->GetColour(kTableOutline) : kBlack;
  const std::int32_t height = m_size.height;
  context.FillRect(0, 0, m_size.width, height, background);
  if (VFoundation::VObjectArray* columns = m_table ? m_table->GetColumns() : nullptr) {
    context.SetFont(GetDefaultFont());
    std::int32_t x = 0;
    for (std::int32_t i = 0; i < columns->Count(); ++i) {
      auto* column = static_cast<CtrlTableColumn*>(columns->ObjectAtIndex(i));
      if (!column) continue;
      const std::int32_t width = column->GetSize().width;
      // Saved and clipped per column, so that a long title is cut at its own column's edge and the
      // next column starts with a fresh clip.
      context.SaveState();
      context.ClipRect(x, 0, width, height);
      if (CtrlTableHeaderCell* cell = column->GetHeaderCell())
        context.DrawText(x + 2, 0, cell->GetTitle().CString(), titles);
      context.RestoreState();
      // The separator goes on the right edge, outside the clip just lifted. Columns 50 and 80 wide
      // put titles at x 2 and 52 and lines at 50 and 130. A column without a header cell still
      // takes up its width.
      x += width;
      context.DrawLine(x, 0, x, height, separators);
    }
  }
  Draw(context, 0, kDepthHighest);
  // Last, so that neither the background nor a child covers the outline.
  context.FrameRect(0, 0, m_size.width, height, outline);
}

}  // namespace VCtrl
