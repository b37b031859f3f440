#pragma once
// A temporary list of items that opens over the root, takes the mouse capture, follows
// the pointer with a highlight bar, scrolls itself every 100 ms while the pointer is held
// above or below it, and on the release reports the choice to its listener: event 9 when
// another item was chosen, else 2 (left button) or 5 (right button). The combo box also
// draws its closed face with it.
#include "Ctrl.h"
#include "VObjectArrayTmpl.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlMenuItem;
class CtrlPopUpMenuStyle;

class CtrlPopUpMenu : public Ctrl {
 public:
  static constexpr std::int32_t kMenuId = 9999;
  static constexpr std::int32_t kItemHeight = 12;
  static constexpr std::int32_t kScrollIntervalMs = 100;

  explicit CtrlPopUpMenu(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlPopUpMenu() override;

  static VClass* StaticClass();

  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  void DrawContent(IGraphicsContext& context) override;
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // point in the menu's coordinates.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // point in root-window coordinates.
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnTimer(std::int32_t id) override;

  // The item gets the text (copied), the image (retained) and the id.
  void AddItem(const char* text, std::int32_t id, VFoundation::VImage* image);
  void RemoveAllItems();
  // False outside the items; the first shown item follows, pulled back so that the rest
  // fills the menu.
  bool SelectIndex(std::int32_t index);
  // Null outside the items.
  const char* ItemText(std::int32_t index);
  const char* SelectedText();
  bool SetListener(ICtrlListener* listener);
  // Opens the menu at point (in the parent's coordinates) under parent, at most `maximum`
  // items at once (0: all); it opens upward, above the owner, when it would pass the
  // bottom of the parent's root.
  void Popup(const SPoint& point, std::int32_t maximum, Ctrl* parent, ICtrlListener* listener,
             std::int32_t ownerHeight);
  // Draws the selected item as the owner's face (or, without owner, as a menu row).
  virtual bool DrawSelection(IGraphicsContext& context, Ctrl* owner);

  std::int32_t GetItemCount() const;
  std::int32_t GetSelectedIndex() const { return m_selected; }
  std::int32_t GetFirstShown() const { return m_firstShown; }
  std::int32_t GetShownCount() const { return m_shownCount; }
  std::int32_t GetItemHeight() const { return m_itemHeight; }
  std::int32_t GetScrollStep() const { return m_scrollStep; }
  bool IsAutoScrolling() const { return m_autoScrolling; }
  CtrlMenuItem* ItemAt(std::int32_t index) const;

 private:
  CtrlPopUpMenuStyle* MenuStyle() const;
  void PullBackFirstShown();
  bool Close(std::int32_t type, const SPoint& point, std::uint32_t modifiers);

  std::int32_t m_shownCount = 0;
  std::int32_t m_firstShown = 0;
  std::int32_t m_selectionAtOpening = 0;
  VFoundation::VObjectArrayTmpl<CtrlMenuItem> m_items;
  bool m_entered = false;
  SPoint m_openedAt;
  SSize m_openSize;
  std::int32_t m_selected = 0;
  std::int32_t m_pointerRow = 0;
  bool m_autoScrolling = false;
  std::int32_t m_scrollStep = 1;
  std::int32_t m_itemHeight = kItemHeight;
};

}  // namespace VCtrl
