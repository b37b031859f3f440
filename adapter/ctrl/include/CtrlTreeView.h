#pragma once
// An outline of a VTree, one visible node per 15-pixel row, indented 8 pixels a level,
// with a 9 x 9 expand box before every sub-tree and grey guide lines for leaves and
// levels. The root's own row is not shown. A slider (id 1) with an up button "^" (id 2)
// and a down button "v" (id 3) at the right edge scrolls the rows; so do the wheel, the
// arrow keys and the paging keys. A click on a box expands or collapses its sub-tree.
#include "CtrlView.h"

namespace VFoundation {
class VTree;
}

namespace VCtrl {

class CtrlButton;
class CtrlSlider;

class CtrlTreeView : public CtrlView, public ICtrlListener {
 public:
  explicit CtrlTreeView(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlTreeView() override;

  static VClass* StaticClass();

  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // On an expand box (or a leaf's guide column) toggles the sub-tree and answers true;
  // on the text of a row answers false.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  // Handed to the slider.
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // Places the slider and the buttons at the right edge.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // Page Up and Page Down press the up or down button once per visible row, the arrows
  // once; other keys are not taken.
  bool OnKeyDown(std::int32_t key, std::uint32_t modifiers) override;
  // The slider and buttons scroll; entering and leaving are passed to the view's listener.
  std::int32_t OnEvent(CtrlEvent* event) override;
  // Only a VTree (or null) becomes the model; anything else is ignored.
  void SetModel(VObject* model) override;

  void SetTree(VObject* tree) { SetModel(tree); }
  VFoundation::VTree* GetTree();
  // A VString draws its text in black at the rectangle's top-left corner.
  virtual void DrawItem(IGraphicsContext& context, const SRect& rect, VObject* object);
  // A CtrlTreeViewStyle also gives the slider and the buttons their styles.
  virtual void SetTreeStyle(CtrlStyle* style);
  // Thumb proportion and position from the first row and the rows there are.
  void UpdateSlider();

  std::int32_t GetFirstRow() const { return m_first; }
  std::int32_t GetVisibleRows() const { return m_visibleRows; }
  CtrlSlider* GetSlider() const { return m_slider; }
  CtrlButton* GetUpButton() const { return m_up; }
  CtrlButton* GetDownButton() const { return m_down; }

 private:
  // The rows of the tree, the root's own included; 0 without a tree.
  std::int32_t CountRows();

  std::int32_t m_first = 0;
  std::int32_t m_visibleRows = 0;
  std::int32_t m_rowHeight = 15;
  CtrlSlider* m_slider;
  CtrlButton* m_up;
  CtrlButton* m_down;
  SRect m_textArea;
  SRect m_box;
  SRect m_clip;
};

}  // namespace VCtrl
