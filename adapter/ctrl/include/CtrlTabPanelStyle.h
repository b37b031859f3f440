#pragma once
// How tab panels look: the height of the tab strip, and three object slots. A tool bar
// given this style takes its icon sheet from slot 0 and its highlight sheet from slot 1.
#include "CtrlStyle.h"

namespace VCtrl {

class CtrlTabPanelStyle : public CtrlStyle {
 public:
  static constexpr std::int32_t kObjectSlots = 3;

  explicit CtrlTabPanelStyle(std::uint32_t flags = 0, VClass* record = nullptr);
  ~CtrlTabPanelStyle() override;

  static VClass* StaticClass();

  // Null outside the slots.
  VObject* GetObjectAt(std::int32_t index) const;
  // Retains the new object and releases the old; indexes outside the slots change nothing.
  void SetObjectAt(std::int32_t index, VObject* object);
  std::int32_t GetTabHeight() const { return m_tabHeight; }
  void SetTabHeight(std::int32_t height) { m_tabHeight = height; }

 private:
  VObject* m_objects[kObjectSlots] = {};
  std::int32_t m_tabHeight = 15;
};

}  // namespace VCtrl
