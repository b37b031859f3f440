// GUIDs as the text that names them in class keys.
#include <cstdio>
#include <cstring>

#include "win/com.h"

namespace win {

std::string StringFromGUID(const GUID& g) {
  // 32 digits, 4 dashes, 2 braces and the terminator.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[at]; false on anything else.
bool ReadHex(const char* text, std::size_t at, int digits, unsigned long long& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(text[at + i]);
    if (d < 0) return false;
    // "1F" goes from 1 to 1 * 16 + 15 = 31. The longest group read here has 8 digits, which the
    // value holds without overflow.
    value = value * 16 + static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

// Accepts the form StringFromGUID writes, with digits in either case. The result is built in a
// local, so a failure leaves *guid unchanged.
bool GUIDFromString(const char* text, GUID* guid) {
  // The exact length keeps the fixed positions used below inside the text.
  if (!text || !guid || std::strlen(text) != 38) return false;
  if (text[0] != '{' || text[37] != '}') return false;
  for (std::size_t dash : {9u, 14u, 19u, 24u})
    if (text[dash] != '-') return false;
  GUID g{};
  unsigned long long v = 0;
  if (!ReadHex(text, 1, 8, v)) return false;
  g.Data1 = static_cast<DWORD>(v);
  if (!ReadHex(text, 10, 4, v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!ReadHex(text, 15, 4, v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // Where each byte's two digits start; the step from 22 to 25 skips the dash at 24.
  const std::size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, bytes[i], 2, v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *guid = g;
  return true;
}

}  // namespace win
