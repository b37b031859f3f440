#include "VFontManager.h"

#include <new>

#include "VObjectArray.h"
#include "win/font_enum.h"

namespace VFoundation {

namespace {

// Made on first use, kept for the life of the process. Only the main thread uses it.
VObjectArray* g_fonts = nullptr;

VObjectArray* Fonts() {
  // Built directly: a pooled array could be handed back to the pool under the list.
  if (!g_fonts) g_fonts = new (std::nothrow) VObjectArray();
  return g_fonts;
}

int AddReport(const win::LOGFONT* font, const win::TEXTMETRIC*, win::DWORD fontType, win::LPARAM) {
  if (!(fontType & win::TRUETYPE_FONTTYPE)) return 1;
  const auto* report = reinterpret_cast<const win::ENUMLOGFONTEX*>(font);
  auto* reference = new (std::nothrow) VFontReference(report->elfFullName, font->lfFaceName);
  if (!reference) return 1;
  VFontManager::AddFontReference(reference);
  reference->Release();
  return 1;
}

}  // namespace

bool VFontManager::EnumerateFonts() {
  if (!Fonts()) return false;
  RemoveAllFonts();
  win::LOGFONT all{};
  all.lfCharSet = static_cast<win::BYTE>(win::DEFAULT_CHARSET);
  // The layer lists fonts without a device, so no screen context is taken for it.
  win::EnumFontFamiliesEx(nullptr, &all, &AddReport, 0, 0);
  return true;
}

bool VFontManager::AddFontReference(VFontReference* reference) {
  VObjectArray* fonts = Fonts();
  if (!fonts || !reference) return false;
  if (fonts->ContainsObject(reference)) return false;
  return fonts->AddObject(reference);
}

void VFontManager::RemoveAllFonts() {
  if (g_fonts) g_fonts->RemoveAllObjects();
}

std::int32_t VFontManager::Count() { return g_fonts ? g_fonts->Count() : 0; }

VFontReference* VFontManager::FontAtIndex(std::int32_t index) {
  return g_fonts ? static_cast<VFontReference*>(g_fonts->ObjectAtIndex(index)) : nullptr;
}

}  // namespace VFoundation
