#pragma once
// The probe's font list: one VFontReference per TrueType report of the system's font
// families. The application layer fills it at start-up.
#include <cstdint>

#include "VFontReference.h"

namespace VFoundation {

class VFontManager {
 public:
  // Empties the list, then adds every TrueType face the system reports. False when no
  // list could be made.
  static bool EnumerateFonts();
  // Adds and retains the reference; only the very same object already in the list is
  // skipped, so two references with equal names both stay.
  static bool AddFontReference(VFontReference* reference);
  static void RemoveAllFonts();

  static std::int32_t Count();
  // Not retained for the caller; null out of range.
  static VFontReference* FontAtIndex(std::int32_t index);
};

}  // namespace VFoundation
