#pragma once
// An ordered list of clickable rectangles with values, relative to the owning view's
// top-left corner. Every search takes the first match.
#include <cstdint>
#include <vector>

#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

struct HotSpot {
  CRect rect;
  std::int32_t value = 0;
  bool enabled = true;
};

class HotSpots {
 public:
  void addHotSpot(const CRect& rect, std::int32_t value, bool enabled = true);
  // Change the first hot spot with that value; nothing when there is none.
  void enableHotSpot(std::int32_t value);
  void disableHotSpot(std::int32_t value);

  // The first hot spot containing `relative` (right and bottom edges outside), enabled or not.
  const HotSpot* hotSpotAt(const CPoint& relative) const;
  const HotSpot* hotSpotWithValue(std::int32_t value) const;
  const std::vector<HotSpot>& getHotSpots() const { return hotSpots; }

 protected:
  std::vector<HotSpot> hotSpots;
};

}  // namespace VSTGUI
