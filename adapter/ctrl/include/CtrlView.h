#pragma once
// A control that shows one model object (any VObject, retained) for the widgets derived
// from it to draw. It draws nothing beyond Ctrl's default.
#include "Ctrl.h"

namespace VCtrl {

class CtrlView : public Ctrl {
 public:
  // A null record means CtrlView's own.
  explicit CtrlView(VClass* record = nullptr, CtrlStyle* style = nullptr);
  ~CtrlView() override;

  static VClass* StaticClass();

  // The same object changes nothing; otherwise the old model is released and the new one
  // retained. No redraw.
  virtual void SetModel(VObject* model);
  // Not retained for the caller.
  virtual VObject* GetModel();
  // The parent's absolute position plus the view's own (its own without a parent).
  // Derived views may answer otherwise.
  virtual SPoint GetAbsolutePosition() const;

 protected:
  VObject* m_model = nullptr;
};

}  // namespace VCtrl
