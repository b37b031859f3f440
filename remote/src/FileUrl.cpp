/*
 * Converts between native paths and "file:" addresses. Both directions work on UTF-8 bytes, so a
 * character outside ASCII becomes several escapes and is put together again only once the whole
 * path has been decoded.
 */
#include "FileUrl.h"

#include <string>

namespace pelremote {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

wxString FileUrlFromPath(const wxString& path) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes(path.utf8_str());
  std::string url = "file://";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // The percent sign is encoded too: a file really named "a%20b" becomes "a%2520b" and does not
    // come back with a space.
    if (u <= 0x20 || u >= 0x7F || c == '%' || c == '#' || c == '?') {
      url += '%';
      url += kHex[u >> 4];
      url += kHex[u & 0xF];
    } else {
      url += c;
    }
  }
  return wxString::FromUTF8(url);
}

wxString PathFromFileUrl(const wxString& url) {
  const std::string text(url.utf8_str());
  if (text.size() < 5 || wxString::FromUTF8(text.substr(0, 5)).Lower() != "file:") return wxString();
  std::string rest = text.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    const std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!authority.empty() && wxString::FromUTF8(authority).Lower() != "localhost") return wxString();
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  // Cut before decoding, so that an encoded "%3F" stays part of the file name.
  const std::size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      const char decoded = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      if (decoded == '\0') return wxString();
      path += decoded;
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return wxString::FromUTF8(path);
}

}  // namespace pelremote
