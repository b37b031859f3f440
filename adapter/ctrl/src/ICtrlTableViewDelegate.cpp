/*
 * Gives the table delegate's callbacks default bodies that ignore their arguments. The ones
 * without a result do nothing, and the ones with a result answer false.
 */
#include "ICtrlTableViewDelegate.h"

namespace VCtrl {

void ICtrlTableViewDelegate::ReservedNotification1(CtrlTableView*) {}
void ICtrlTableViewDelegate::ReservedNotification2(CtrlTableView*) {}
void ICtrlTableViewDelegate::ReservedNotification3(CtrlTableView*) {}
bool ICtrlTableViewDelegate::ReservedNotification4(CtrlTableView*) { return false; }
bool ICtrlTableViewDelegate::ReservedNotification5(CtrlTableView*) { return false; }
void ICtrlTableViewDelegate::ReservedNotification6(CtrlTableView*) {}
void ICtrlTableViewDelegate::SelectionChanged(CtrlTableView*) {}
void ICtrlTableViewDelegate::ReservedNotification7(CtrlTableView*) {}
// The default answer is false whatever column and number are passed, so code that wants another
// answer has to supply its own body.
bool ICtrlTableViewDelegate::BeginEditCell(CtrlTableView*, CtrlTableColumn*, std::int32_t) { return false; }
void ICtrlTableViewDelegate::ReservedNotification8(CtrlTableView*, std::int32_t) {}
void ICtrlTableViewDelegate::CutSelection(CtrlTableView*) {}
void ICtrlTableViewDelegate::CopySelection(CtrlTableView*) {}
void ICtrlTableViewDelegate::PasteSelection(CtrlTableView*) {}

}  // namespace VCtrl
