#pragma once
// The title line at the top of a table view: each column's title over the column, with
// separator lines between them.
#include "Ctrl.h"

namespace VCtrl {

class CtrlTableView;

class CtrlTableHeaderView : public Ctrl {
 public:
  explicit CtrlTableHeaderView(VClass* record = nullptr);
  ~CtrlTableHeaderView() override;

  static VClass* StaticClass();

  // Titles clipped to their columns, in the table style's header colours.
  void DrawContent(IGraphicsContext& context) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;

  // Not retained.
  void SetTable(CtrlTableView* table) { m_table = table; }
  CtrlTableView* GetTable() const { return m_table; }

 private:
  CtrlTableView* m_table = nullptr;
};

}  // namespace VCtrl
