#pragma once
// A mouse cursor, and one shared cursor object per cursor type.
#include <cstdint>

#include "SPoint.h"
#include "VObject.h"
#include "win/cursor.h"

namespace VFoundation {

class VMouseCursor : public VObject {
 public:
  // Cursor types.
  static constexpr std::int32_t kArrow = 0;
  static constexpr std::int32_t kWait = 1;
  static constexpr std::int32_t kHand = 2;
  static constexpr std::int32_t kSizeNorthSouth = 3;
  static constexpr std::int32_t kSizeWestEast = 4;
  static constexpr std::int32_t kTextBeam = 5;
  static constexpr std::int32_t kSizeNorthWestSouthEast = 6;
  // Types 7 and 8 are objects without a handle, for cursors the program sets itself.
  static constexpr std::int32_t kTypeCount = 9;

  // No cursor handle.
  VMouseCursor();
  ~VMouseCursor() override;

  VMouseCursor(const VMouseCursor&) = delete;
  VMouseCursor& operator=(const VMouseCursor&) = delete;

  static VClass* StaticClass();

  // The shared cursor of that type, made (and its system cursor loaded) on the first
  // request and kept until the class is finalised; the caller does not release it.
  // Null for a type outside 0..8.
  static VMouseCursor* CursorOfType(std::int32_t type);

  // Makes the cursor's handle the current cursor; false for a null cursor.
  static bool SetCurrent(VMouseCursor* cursor);

  // The pointer in screen coordinates; the point stays zero when it cannot be read.
  static SPoint& GetPosition(SPoint& point);

  win::HCURSOR GetHandle() const { return m_cursor; }

 private:
  win::HCURSOR m_cursor = nullptr;
};

}  // namespace VFoundation
