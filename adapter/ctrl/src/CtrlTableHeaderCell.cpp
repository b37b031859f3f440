/*
 * Carries the title of one table column. CtrlTableColumn makes a fresh cell whenever its title is
 * set, and CtrlTableHeaderView reads the title and paints it itself, which is why the cell's own
 * drawing does nothing.
 */
#include "CtrlTableHeaderCell.h"

#include <new>

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tableHeaderCellRecord{nullptr};

VObject* MakeHeaderCell(VClass*) { return new (std::nothrow) CtrlTableHeaderCell(); }

}  // namespace

CtrlTableHeaderCell::CtrlTableHeaderCell(VClass* record) : Ctrl(record ? record : CtrlTableHeaderCell::StaticClass()) {}

CtrlTableHeaderCell::~CtrlTableHeaderCell() = default;

VClass* CtrlTableHeaderCell::StaticClass() {
  return VClass::Obtain(g_tableHeaderCellRecord, {"CtrlTableHeaderCell", &Ctrl::StaticClass, &MakeHeaderCell, nullptr,
                                                  nullptr, sizeof(CtrlTableHeaderCell)});
}

void CtrlTableHeaderCell::DrawContent(IGraphicsContext&) {}

void CtrlTableHeaderCell::SetTitle(const char* title) { m_title.SetString(title); }

}  // namespace VCtrl
