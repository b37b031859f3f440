// Counted wide strings: a 32-bit byte count before the units, a zero unit after them.
#include <cstdlib>
#include <cstring>

#include "win/dragdrop.h"
#include "win/oleauto.h"

namespace win {

// The caller gets a pointer past the count, so the block must be released through SysFreeString
// and not with free. With two-byte units, 3 units need 4 + 6 + 2 = 12 bytes and the count holds 6.
BSTR SysAllocStringLen(const OLECHAR* text, UINT units) {
  // Bounding the units first keeps the byte count and the block size from overflowing.
  if (units > (0x7FFFFFFFu - 8) / sizeof(OLECHAR)) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(units) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const auto count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &count, sizeof count);
  auto* units16 = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
  // Without text the units stay uninitialised for the caller to fill, as BstrFromUtf8 does.
  if (text) std::memcpy(units16, text, bytes);
  units16[units] = 0;
  return units16;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT units = 0;
  while (text[units]) ++units;
  return SysAllocStringLen(text, units);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

// Reads the stored count, so zero units inside the text are included.
UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t count = 0;
  std::memcpy(&count, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof count);
  return count / sizeof(OLECHAR);
}

BSTR BstrFromUtf8(const char* bytes, std::size_t length) {
  const int n = static_cast<int>(length);
  // Empty input skips the conversion, which rejects a length of 0, and still yields an empty
  // string that is not null.
  const int units = !bytes || n == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, bytes, n, nullptr, 0);
  BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(units));
  if (wide && units) MultiByteToWideChar(CP_UTF8, 0, bytes, n, wide, units);
  return wide;
}

std::string Utf8FromUnits(const OLECHAR* units, UINT count) {
  if (!units || count == 0) return {};
  const int n = static_cast<int>(count);
  // The first call only measures. As the length is explicit, no terminator is counted.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, units, n, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units, n, text.data(), bytes, nullptr, nullptr);
  return text;
}

}  // namespace win
