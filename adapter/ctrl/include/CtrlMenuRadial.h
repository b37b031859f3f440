#pragma once
// An animated pop-out menu: a small control showing a title or an image which, pressed
// (or moved over with the left button held), lifts itself to the root, grows to a
// 140 x 100 area centred where it was and spreads its item menus (radial menus
// themselves) around an ellipse over four 100 ms ticks, with a slight wobble while open.
// A left release collapses it, item menus first, and puts it back where it was. Each
// opening takes the next depth of a process-wide counter starting at 9000, so the menu
// opened last lies on top.
#include "Ctrl.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlMenuRadial : public Ctrl {
 public:
  static constexpr std::int32_t kTimerId = 1;
  static constexpr std::int32_t kTimerIntervalMs = 100;
  static constexpr std::int32_t kFirstDepth = 9000;

  explicit CtrlMenuRadial(const char* title = "", VClass* record = nullptr);
  ~CtrlMenuRadial() override;

  static VClass* StaticClass();

  // The control's form, "title", "image" and "menuItems".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // Opens a closed menu that has items.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // Starts the collapse, item menus first.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // With the left button held, opens the menu and makes it the current one.
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseEnter() override;
  bool OnMouseLeave() override;
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // Where the menu sits when closed: the rectangle, or the image's size at its corner.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // Timer 1 animates; it runs while the menu is open.
  bool OnTimer(std::int32_t id) override;

  // Retained.
  void AddItem(CtrlMenuRadial* item);
  void RemoveAllItems();
  // Retained; shown instead of the title.
  void SetImage(VFoundation::VImage* image);

  bool IsOpen() const { return m_open; }
  bool IsExpanding() const { return m_expanding; }
  bool IsCollapsing() const { return m_collapsing; }
  double GetOpenFraction() const { return m_fraction; }
  SRect GetHomeRect() const { return m_home; }
  SRect GetOpenRect() const { return m_openRect; }
  VString& GetTitle() { return m_title; }
  std::int32_t GetItemCount() const;
  CtrlMenuRadial* GetItem(std::int32_t index) const;
  // The menu opened or moved over last, with the button held; null for none.
  static CtrlMenuRadial* Current();
  static std::int32_t DepthCounter();

 private:
  void Open();
  void Close();
  void CloseOpenItems();

  VFoundation::VImage* m_image = nullptr;
  VString m_title;
  float m_radiusX = 70.0f;
  float m_radiusY = 50.0f;
  float m_margin = 15.0f;
  bool m_open = false;
  bool m_expanding = false;
  bool m_collapsing = false;
  double m_fraction = 0.0;
  double m_step = 0.25;
  double m_wobble = 0.0;
  double m_wobbleStep = 0.25;
  SRect m_home;
  SRect m_openRect;
  VFoundation::VObjectArrayTmpl<CtrlMenuRadial>* m_items;
  Ctrl* m_homeParent = nullptr;
};

}  // namespace VCtrl
