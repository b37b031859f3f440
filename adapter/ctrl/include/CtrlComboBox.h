#pragma once
// A text box that shows one choice out of a list and offers the list as a pop-up menu
// when pressed; its integer value is the index of the chosen item. The menu (id 9999)
// lives as long as the combo box and is a child of the root only while it is open.
#include "CtrlTextBox.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlPopUpMenu;

class CtrlComboBox : public CtrlTextBox, public ICtrlListener {
 public:
  static constexpr std::int32_t kDefaultShownItems = 10;

  // Without a text box style the shared default one; the menu takes the menu style.
  explicit CtrlComboBox(CtrlStyle* textBoxStyle = nullptr, CtrlStyle* menuStyle = nullptr, VClass* record = nullptr);
  ~CtrlComboBox() override;

  static VClass* StaticClass();

  // Opens the menu below the box (above it when it does not fit); false when disabled.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  // The face is the menu's drawing of the selected item.
  void DrawContent(IGraphicsContext& context) override;
  // Also places the menu one pixel above the box's bottom edge, without parent.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  std::int32_t GetIntValue() override;
  void SetIntValue(std::int32_t index) override;
  // From the menu: closing it reports 9 to the combo box's listener, with the menu's
  // release modifiers and point.
  std::int32_t OnEvent(CtrlEvent* event) override;

  // Clamped to the items; the box shows the item's text.
  virtual bool SelectIndex(std::int32_t index);
  virtual std::int32_t GetSelectedIndex();
  // -1 when no item has exactly that text.
  virtual std::int32_t IndexOfText(const char* text);
  virtual const char* GetSelectedText();
  virtual std::int32_t GetItemCount();
  // The item's id is the count before adding; the box's text is not changed.
  virtual void AddItem(const char* text, VFoundation::VImage* image);
  virtual void RemoveAllItems();
  virtual CtrlPopUpMenu* GetMenu();

 private:
  std::int32_t m_shownItems = kDefaultShownItems;
  CtrlPopUpMenu* m_menu;
};

}  // namespace VCtrl
