#pragma once
// One row of a menu: an optional image at its left end and a text, or a separator (the
// text "-"). The pointer resting on it selects it; a press and release on it report event
// 9 (activated) to its listener. A caller's object may ride along as its identifier.
// An item may carry a sub-menu, which opens to the right of its menu, in the root, while
// the pointer rests on the item; such an item shows an arrow and cannot be chosen itself
// unless its style allows it.
#include "Ctrl.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlMenu;
class CtrlMenuItemStyle;

class CtrlMenuItem : public Ctrl {
 public:
  // The text is copied and the image retained.
  explicit CtrlMenuItem(const char* text = "", VFoundation::VImage* image = nullptr, CtrlStyle* style = nullptr,
                        VClass* record = nullptr);
  ~CtrlMenuItem() override;

  static VClass* StaticClass();

  // The control's form, then "image", "text", "submenu" and "identifier".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // A separator or an item with a sub-menu is refused unless the style lets it be chosen,
  // and so is an item without parent.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // After a press on the item: event 9 with the modifiers and the release point.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseEnter() override;
  bool OnMouseLeave() override;
  void DrawContent(IGraphicsContext& context) override;
  VString& GetText() override;
  bool SetText(const char* text) override;

  // Redraws the parent (the row's highlight belongs to the list).
  virtual void SetSelected(bool selected);
  virtual void SetImage(VFoundation::VImage* image);
  virtual void MakeSeparator();
  // Retained; an open sub-menu it replaces is closed first. Sub-menus stand at depth 15.
  virtual void SetSubMenu(CtrlMenu* subMenu);
  // Right of the holding menu at the item's height, in the root, reporting to the holder;
  // the sub-menus of the sibling items close.
  virtual void OpenSubMenu();
  // Closes the sub-menu's own sub-menus first.
  virtual void CloseSubMenu();
  virtual VObject* GetIdentifier();
  virtual void SetIdentifier(VObject* identifier);

  bool IsSelected() const { return m_selected; }
  bool IsPressed() const { return m_pressed; }
  bool IsSeparator() const { return m_separator; }
  VFoundation::VImage* GetImage() const { return m_image; }
  bool HasSubMenu() const { return m_hasSubMenu; }
  bool IsSubMenuOpen() const { return m_subMenuOpen; }
  CtrlMenu* GetSubMenu() const { return m_subMenu; }

 private:
  CtrlMenuItemStyle* ItemStyle() const;
  bool Refuses() const;
  void InvalidateParent();
  // The sub-menus of every item beside this one (this one's too).
  void CloseSiblingSubMenus();
  void DrawArrow(IGraphicsContext& context, const VFoundation::VColour& colour);

  bool m_selected = false;
  bool m_pressed = false;
  bool m_separator = false;
  bool m_hasSubMenu = false;
  bool m_subMenuOpen = false;
  VString m_label;
  VFoundation::VImage* m_image;
  CtrlMenu* m_subMenu = nullptr;
  VObject* m_identifier = nullptr;
};

}  // namespace VCtrl
