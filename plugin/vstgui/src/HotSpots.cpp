/*
 * Keeps a list of rectangles, each with a value and an enabled flag, and searches it from the
 * front. Among equal values or overlapping rectangles, the spot added first wins.
 */
#include "vstgui/HotSpots.h"

namespace VSTGUI {

void HotSpots::addHotSpot(const CRect& rect, std::int32_t value, bool enabled) {
  hotSpots.push_back(HotSpot{rect, value, enabled});
}

void HotSpots::enableHotSpot(std::int32_t value) {
  for (HotSpot& spot : hotSpots)
    if (spot.value == value) {
      spot.enabled = true;
      return;
    }
}

void HotSpots::disableHotSpot(std::int32_t value) {
  for (HotSpot& spot : hotSpots)
    if (spot.value == value) {
      spot.enabled = false;
      return;
    }
}

// Disabled spots are returned too, so the caller has to check enabled.
const HotSpot* HotSpots::hotSpotAt(const CPoint& relative) const {
  for (const HotSpot& spot : hotSpots)
    if (spot.rect.pointInside(relative)) return &spot;
  return nullptr;
}

const HotSpot* HotSpots::hotSpotWithValue(std::int32_t value) const {
  for (const HotSpot& spot : hotSpots)
    if (spot.value == value) return &spot;
  return nullptr;
}

}  // namespace VSTGUI
