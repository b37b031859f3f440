#pragma once
// A drop-down menu: rows of CtrlMenuItem, 13 pixels high, inside a scroll panel, with a
// slider as scroll bar at the right edge while the rows do not fit. Items carry their row
// index as id and report to the menu; a chosen item (or the choice made in one of its
// sub-menus) is recorded in the menu and reported to the menu's listener as event 9 from
// the menu, with the item's modifiers and point.
#include "Ctrl.h"
#include "ICtrlListener.h"

namespace VCtrl {

class CtrlMenuItem;
class CtrlScrollPanel;
class CtrlSlider;

class CtrlMenu : public Ctrl, public ICtrlListener {
 public:
  static constexpr std::int32_t kRowHeight = 13;
  static constexpr std::int32_t kScrollBarWidth = 10;
  static constexpr std::int32_t kScrollBarId = -5000;

  explicit CtrlMenu(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlMenu() override;

  static VClass* StaticClass();

  // Written from the top of the rows. Reading replaces the rows with those of the form and
  // takes its "scrollPanel" and "scrollBar" as the menu's own.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // The rows and the scroll bar, then a black frame.
  void DrawContent(IGraphicsContext& context) override;
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;

  // Appends a row (null is ignored); the menu lays itself out again.
  virtual void AddItem(CtrlMenuItem* item);
  // The rows below move up and are numbered afresh.
  virtual void RemoveItemAt(std::int32_t index);
  virtual void RemoveAllItems();
  // -1 and null until something is chosen.
  virtual std::int32_t GetSelectedId();
  virtual Ctrl* GetSelectedItem();
  virtual std::int32_t ItemCount();
  // Null outside 0..count-1.
  virtual CtrlMenuItem* ItemAt(std::int32_t index);
  // Scroll bar away, rows from the top at the menu's full width, sub-menus closed, and the
  // menu as high as all its rows.
  virtual void ResetLayout();
  // A new frame; sub-menus close and the scroll bar comes or goes as the rows need.
  virtual void SetMenuFrame(const SRect& rect);

  // Rows, the scroll bar and sub-menus report here.
  std::int32_t OnEvent(CtrlEvent* event) override;

  CtrlScrollPanel* GetScrollPanel() const { return m_scrollPanel; }
  CtrlSlider* GetScrollBar() const { return m_scrollBar; }

 private:
  std::int32_t RowsHeight();
  void ResizeScrollPanel();
  void UpdateScrollBar();
  void ShowScrollBar();
  void HideScrollBar();
  // Every row at x 0 with the given width, keeping its y and height.
  void SetRowWidths(std::int32_t width);
  void Renumber();
  void CloseSubMenus();
  void LayOut();
  void FitToItems();
  // After a form: the parts it brought become the menu's own, reporting to the menu.
  void AdoptParts();

  CtrlScrollPanel* m_scrollPanel;
  CtrlSlider* m_scrollBar;
  std::int32_t m_selectedId = -1;
  Ctrl* m_selectedItem = nullptr;
};

}  // namespace VCtrl
