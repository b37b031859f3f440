#pragma once
// A colour of four bytes; the platform sees only red, green and blue.
#include <cstdint>

#include "win/gdi.h"

namespace VSTGUI {

struct CColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;

  // Alpha counts: colours that differ only in alpha are different.
  bool operator==(const CColor& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  bool operator!=(const CColor& o) const { return !(*this == o); }
};
static_assert(sizeof(CColor) == 4);

// The platform colour: alpha dropped.
inline win::COLORREF MakeColorRef(const CColor& c) { return win::RGB(c.red, c.green, c.blue); }

inline constexpr CColor kColorTransparent{255, 255, 255, 0};
inline constexpr CColor kColorBlack{0, 0, 0, 255};
inline constexpr CColor kColorWhite{255, 255, 255, 255};
inline constexpr CColor kColorGrey{127, 127, 127, 255};
inline constexpr CColor kColorRed{255, 0, 0, 255};
inline constexpr CColor kColorGreen{0, 255, 0, 255};
inline constexpr CColor kColorBlue{0, 0, 255, 255};
inline constexpr CColor kColorYellow{255, 255, 0, 255};
inline constexpr CColor kColorMagenta{255, 0, 255, 255};
inline constexpr CColor kColorCyan{0, 255, 255, 255};

// The editor's text colour; its alpha is dropped on the platform as well.
inline constexpr CColor kEditorTextColor{10, 13, 63, 192};

}  // namespace VSTGUI
