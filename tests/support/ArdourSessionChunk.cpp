/*
 * Rewrites the plug-in state inside a session's XML text. ChooseManualUnit finds the chunk,
 * decodes it, patches fixed offsets of the first program and encodes the result back in place. The
 * XML stays untouched whenever it returns false.
 */
#include "ArdourSessionChunk.h"

namespace ardourtest {
namespace {

const char* const kBase64Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ChunkBase64Decode(const std::string& text) {
  const std::string letters = kBase64Letters;
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t at = letters.find(c);
    // Line breaks and the padding signs are skipped here. "QQ==" gives 12 bits: one byte, 0x41,
    // and four left over that are dropped.
    if (at == std::string::npos) continue;
    value = (value << 6) | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return bytes;
}

std::string ChunkBase64Encode(const std::string& bytes) {
  std::string text;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) text.push_back(kBase64Letters[(v >> shift) & 63]);
  }
  // One byte left over gives two letters and two padding signs, two bytes give three letters and
  // one sign.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v =
        (static_cast<unsigned char>(bytes[i]) << 16) | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
    text.push_back(kBase64Letters[(v >> 18) & 63]);
    text.push_back(kBase64Letters[(v >> 12) & 63]);
    text.push_back(two ? kBase64Letters[(v >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

}  // namespace

bool ChooseManualUnit(std::string& xml, std::uint32_t address, std::uint8_t routing, std::size_t from) {
  const std::string open = "<chunk program=\"0\">";
  const std::size_t start = xml.find(open, from);
  if (start == std::string::npos) return false;
  const std::size_t first = start + open.size(), end = xml.find("</chunk>", first);
  if (end == std::string::npos) return false;
  std::string bank = ChunkBase64Decode(xml.substr(first, end - first));
  // The size check covers the highest offset patched below, 116. The explicit length 4 is needed
  // because the expected bytes contain zeros, which would end a C string.
  if (bank.size() < 120 || bank.compare(0, 4, std::string("\x00\x01\x00\x01", 4)) != 0) return false;
  // Low byte first on any machine: 0x01020304 is stored as 04 03 02 01.
  const char little[4] = {static_cast<char>(address & 0xFF), static_cast<char>((address >> 8) & 0xFF),
                          static_cast<char>((address >> 16) & 0xFF), static_cast<char>(address >> 24)};
  bank.replace(92, 4, little, 4);         // the unit's address
  bank[97] = 1;                           // it is valid
  bank[98] = static_cast<char>(0xFF);     // no unit of the found list
  bank[99] = static_cast<char>(routing);  // its routing
  bank.replace(112, 4, little, 4);        // the manual address
  bank[116] = 1;                          // it is valid
  xml.replace(first, end - first, ChunkBase64Encode(bank));
  return true;
}

}  // namespace ardourtest
