#pragma once
// UTF-8 for the window area: code points of a text (bytes that are not UTF-8 count as
// Windows-1252 characters, so nothing is lost) and the encoding of one code point.
#include <string>
#include <vector>

namespace win::detail {

std::vector<char32_t> DecodeUtf8(const std::string& text);
std::string EncodeUtf8(char32_t cp);
// Length of the character starting at text[pos] (1 for a stray byte).
std::size_t Utf8CharLength(const std::string& text, std::size_t pos);
// Start of the character before pos.
std::size_t Utf8PrevStart(const std::string& text, std::size_t pos);

}  // namespace win::detail
