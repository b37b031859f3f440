/*
 * Owns at most one GDI font handle, which Create replaces and the destructor deletes.
 */
#include "VFont.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_fontRecord{nullptr};

// Published GDI values the layer's header does not name.
constexpr win::DWORD kClipCharacterPrecision = 1;
constexpr win::DWORD kProofQuality = 2;
constexpr std::int32_t kDefaultWidth = -1;
constexpr std::int32_t kFontKind = 13;

VObject* MakeFont(VClass*) { return new (std::nothrow) VFont(); }

}  // namespace

VClass* VFont::StaticClass() {
  return VClass::Obtain(g_fontRecord, {"VFont", &VObject::StaticClass, &MakeFont, nullptr, nullptr, sizeof(VFont)});
}

VFont::VFont() : VObject(VFont::StaticClass()) {}

VFont::~VFont() {
  if (m_font) win::DeleteObject(m_font);
}

// A width of -1 means 5/14 of the height: 28 gives 10 and -28 gives -10. Other widths pass through
// unchanged.
bool VFont::Create(std::int32_t height, std::int32_t width) {
  // In 64 bits, so that no height overflows; the result always fits.
  if (width == kDefaultWidth) width = static_cast<std::int32_t>(std::int64_t{height} * 5 / 14);
  win::HFONT font = win::CreateFont(height, width, 0, 0, win::FW_NORMAL, win::FALSE, win::FALSE, win::FALSE,
                                    win::ANSI_CHARSET, win::OUT_STRING_PRECIS, kClipCharacterPrecision, kProofQuality,
                                    win::FF_SWISS | win::DEFAULT_PITCH, nullptr);
  // The previous font goes even if the new one could not be made; the object then holds null and
  // the call returns false. GDI requires that a font is not selected into a device context when it
  // is deleted.
  if (m_font) win::DeleteObject(m_font);
  m_font = font;
  return font != nullptr;
}

std::int32_t VFont::GetKind() { return kFontKind; }

}  // namespace VFoundation
