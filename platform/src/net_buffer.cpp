/*
 * Converts texts between wide strings and UTF-8, and packs records with their strings into one
 * block that a single NetApiBufferFree releases. NextText hands the strings out in constructor
 * order.
 */
#include "net_buffer.h"

#include <cstdlib>
#include <cstring>

#include "utf8.h"

namespace win::detail {

std::string NarrowText(LPCWSTR text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) out += EncodeUtf8(static_cast<char32_t>(*text));
  return out;
}

std::wstring WidenText(const std::string& text) {
  std::wstring out;
  for (char32_t cp : DecodeUtf8(text)) out += static_cast<wchar_t>(cp);
  return out;
}

NetBuffer::NetBuffer(std::size_t count, std::size_t recordSize, const std::vector<std::string>& texts)
    : recordSize_(recordSize) {
  std::size_t chars = 0;
  for (const std::string& text : texts) {
    texts_.push_back(WidenText(text));
    chars += texts_.back().size() + 1;
  }
  std::size_t head = count * recordSize;
  // Rounds up so the strings start aligned: with a 4-byte wchar_t, 30 becomes 32.
  head = (head + alignof(wchar_t) - 1) / alignof(wchar_t) * alignof(wchar_t);
  // The extra byte keeps the request above zero, so null can only mean failure.
  data_ = static_cast<BYTE*>(std::calloc(1, head + chars * sizeof(wchar_t) + 1));
  if (data_) cursor_ = reinterpret_cast<wchar_t*>(data_ + head);
}

LPWSTR NetBuffer::NextText() {
  const std::wstring& text = texts_.at(next_++);
  wchar_t* out = cursor_;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  cursor_ += text.size() + 1;
  return out;
}

}  // namespace win::detail

namespace win {

NET_API_STATUS NetApiBufferFree(void* buffer) {
  std::free(buffer);
  return NERR_Success;
}

}  // namespace win
