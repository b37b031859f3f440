/*
 * Packs bytes into text three at a time, each group becoming four six-bit symbols, with an
 * optional line break counted across groups.
 */
#include "EncodeQuery.h"

#include <string>

namespace pelremote {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
constexpr int kSymbolsPerLine = 72;

}  // namespace

wxString EncodeQuery(const unsigned char* bytes, std::size_t length, bool lineBreaks) {
  std::string out;
  // Once, before appending: the text grows by four symbols per three bytes.
  out.reserve(length * 4 / 3 + length * 2 / 50);
  int onLine = 0;
  auto put = [&](char symbol) {
    out += symbol;
    // The count carries over from group to group, so a text of exactly 72 symbols also ends with
    // CR LF.
    if (lineBreaks && ++onLine == kSymbolsPerLine) {
      out += "\r\n";
      onLine = 0;
    }
  };
  for (std::size_t i = 0; i < length; i += 3) {
    const unsigned b0 = bytes[i];
    const bool has1 = i + 1 < length, has2 = i + 2 < length;
    // Absent bytes count as zero bits: the single byte 0x4D gives "TQ==".
    const unsigned b1 = has1 ? bytes[i + 1] : 0, b2 = has2 ? bytes[i + 2] : 0;
    put(kAlphabet[b0 >> 2]);
    put(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
    put(has1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=');
    put(has2 ? kAlphabet[b2 & 63] : '=');
  }
  return wxString::FromAscii(out.c_str(), out.size());
}

}  // namespace pelremote
