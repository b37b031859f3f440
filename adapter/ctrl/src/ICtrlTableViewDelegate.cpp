#include "ICtrlTableViewDelegate.h"

namespace VCtrl {

void ICtrlTableViewDelegate::SelectionChanged(CtrlTableView*) {}
bool ICtrlTableViewDelegate::BeginEditCell(CtrlTableView*, CtrlTableColumn*, std::int32_t) { return false; }
void ICtrlTableViewDelegate::CutSelection(CtrlTableView*) {}
void ICtrlTableViewDelegate::CopySelection(CtrlTableView*) {}
void ICtrlTableViewDelegate::PasteSelection(CtrlTableView*) {}

}  // namespace VCtrl
