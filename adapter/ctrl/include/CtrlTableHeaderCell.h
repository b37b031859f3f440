#pragma once
// Holds one column's title for the table's header line; never placed in the tree.
#include "Ctrl.h"

namespace VCtrl {

class CtrlTableHeaderCell : public Ctrl {
 public:
  explicit CtrlTableHeaderCell(VClass* record = nullptr);
  ~CtrlTableHeaderCell() override;

  static VClass* StaticClass();

  // Draws nothing: the header view draws the titles.
  void DrawContent(IGraphicsContext& context) override;

  void SetTitle(const char* title);
  const VString& GetTitle() const { return m_title; }

 private:
  VString m_title;
};

}  // namespace VCtrl
