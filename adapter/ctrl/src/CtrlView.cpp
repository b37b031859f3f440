/*
 * Holds a view's model by a counted reference, taken in SetModel and given up on replacement or
 * destruction, while GetModel lends the pointer without adding a reference.
 */
#include "CtrlView.h"

#include <new>

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_viewRecord{nullptr};

VObject* MakeView(VClass*) { return new (std::nothrow) CtrlView(); }

}  // namespace

CtrlView::CtrlView(VClass* record, CtrlStyle* style) : Ctrl(record ? record : CtrlView::StaticClass(), style) {}

CtrlView::~CtrlView() {
  if (m_model) m_model->Release();
}

VClass* CtrlView::StaticClass() {
  return VClass::Obtain(g_viewRecord, {"CtrlView", &Ctrl::StaticClass, &MakeView, nullptr, nullptr, sizeof(CtrlView)});
}

void CtrlView::SetModel(VObject* model) {
  // Without this check, setting the same model again would release what may be its last reference
  // before retaining it.
  if (model == m_model) return;
  if (m_model) m_model->Release();
  m_model = model;
  if (m_model) m_model->Retain();
}

VObject* CtrlView::GetModel() { return m_model; }

SPoint CtrlView::GetAbsolutePosition() const { return Ctrl::GetAbsolutePosition(); }

}  // namespace VCtrl
