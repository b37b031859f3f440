#pragma once
// The editor's layout as data: one row per view, looked up by view name when the editor
// is built. Both builds carry the same table; which rows each build's editor asks for is
// part of its build traits.
#include <cstdint>

inline constexpr int kMaxHotSpots = 20;

struct ViewHotSpot {
  std::int32_t left;
  std::int32_t top;
  std::int32_t width;
  std::int32_t height;
  std::int32_t value;
};

struct ViewDescription {
  const char* className;
  const char* viewName;
  std::int32_t bitmapId;        // 0: none
  std::int32_t secondBitmapId;  // highlight of a CMenuMap; 0: none
  std::int32_t left;            // relative to the container the view goes into
  std::int32_t top;
  std::int32_t width;
  std::int32_t height;
  std::int32_t tag;          // -1: none
  std::int32_t subImages;    // images stacked in the bitmap; entries of a CMenuMap
  std::int32_t imageHeight;  // -1: not used
  std::int32_t offsetX;
  std::int32_t offsetY;
  std::int32_t hotSpotCount;
  ViewHotSpot hotSpots[kMaxHotSpots];
  const char* parentName;  // documentation only: nothing reads it
};

inline constexpr int kNumViewDescriptions = 53;
extern const ViewDescription kViewDescriptions[kNumViewDescriptions];
