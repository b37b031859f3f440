#pragma once
// Resources embedded in a module at build time, found by module, type and numeric id.
// Each module registers its table from a generated source when it is loaded and takes it
// out again when it is unloaded (see cmake/PelorinResources.cmake).
#include <cstddef>
#include <cstdint>

#include "win/api.h"
#include "win/gdi.h"

namespace PELORIN_PLATFORM_API win {

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// Numeric names and types travel in the pointer, as on the original platform.
inline const char* MAKEINTRESOURCE(unsigned id) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id & 0xFFFFu));
}
inline bool IS_INTRESOURCE(const char* name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }
inline const char* const RT_BITMAP = MAKEINTRESOURCE(2);
inline const char* const RT_ICON = MAKEINTRESOURCE(3);
inline const char* const RT_RCDATA = MAKEINTRESOURCE(10);

// Finds resource `name` (numeric) of `type` (numeric or a text such as "TARGA") in `module`
// (null: the program). Null with ERROR_FILE_NOT_FOUND when absent.
HRSRC FindResource(HMODULE module, const char* name, const char* type);
// Null with ERROR_READ_FAULT when the resource exists but cannot be loaded.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// A colour bitmap decoded from the module's RT_BITMAP resource `name`: a packed DIB or a
// BMP file, 24 bits per pixel, uncompressed. Anything else gives null.
HBITMAP LoadBitmap(HMODULE module, const char* name);

// Decodes a 24-bit uncompressed BMP (file or packed DIB) into a new colour bitmap; null
// when the bytes are not one or do not hold what their headers claim.
HBITMAP DecodeBitmap(const void* bytes, std::size_t size);

namespace resources {

// Adds (module, type, id) -> bytes; the bytes must outlive the registration. A text type
// is compared without regard to case.
void Register(HMODULE module, const char* type, unsigned id, const void* bytes, std::size_t size);
// Takes out every resource of `module`.
void UnregisterModule(HMODULE module);
// Test hook: the resource stays findable but LoadResource fails.
void MarkUnloadable(HMODULE module, const char* type, unsigned id);
// Decoding failures seen by LoadBitmap since the process started.
long BitmapsRefused();

}  // namespace resources

}  // namespace win
