/*
 * Splits a text into tokens at the characters of a delimiter set, leaving the text itself
 * unchanged. TokenLengthAt finds where the token at a position ends, and counting, peeking and
 * fetching all rest on it. The cursor m_position moves on with each token fetched and goes back to
 * the start when a new text is set.
 */
#include "VStringTokenizer.h"

#include <cstring>

namespace VFoundation {

namespace {
VClassSlot g_stringTokenizerRecord{nullptr};
}

VClass* VStringTokenizer::StaticClass() {
  return VClass::Obtain(g_stringTokenizerRecord, {"VStringTokenizer", &VObject::StaticClass, nullptr, nullptr, nullptr,
                                                  sizeof(VStringTokenizer)});
}

VStringTokenizer::VStringTokenizer(const char* text, char delimiter)
    : VObject(VStringTokenizer::StaticClass()), m_text(text) {
  SetDelimiter(delimiter);
  m_count = CountTokens();
}

VStringTokenizer::~VStringTokenizer() = default;

// Returns -1 once position is at or past the end. Zero is a valid length: "a,,b" split at commas
// gives "a", an empty token and "b".
std::int32_t VStringTokenizer::TokenLengthAt(std::uint32_t position) const {
  if (position >= m_text.Length()) return -1;
  const char* text = m_text.CString();
  const char* delimiters = m_delimiters.CString();
  // strchr also matches the terminator, so a zero character inside the text is ruled out first and
  // does not end a token.
  std::uint32_t end = position;
  while (end < m_text.Length() && !(text[end] != '\0' && std::strchr(delimiters, text[end]))) ++end;
  return static_cast<std::int32_t>(end - position);
}

std::int32_t VStringTokenizer::CountTokens() {
  std::int32_t count = 0;
  for (std::uint32_t position = 0;;) {
    std::int32_t length = TokenLengthAt(position);
    if (length < 0) break;
    ++count;
    // The extra 1 steps over the delimiter. For "a," the position becomes 2, the length of the
    // text, so a trailing delimiter adds no empty token.
    position += static_cast<std::uint32_t>(length) + 1;
  }
  return count;
}

bool VStringTokenizer::HasMoreTokens() { return TokenLengthAt(m_position) >= 0; }

void VStringTokenizer::SetDelimiter(char delimiter) { m_delimiters.SetCharacter(delimiter); }

void VStringTokenizer::SetDelimiters(const VString& delimiters) { m_delimiters.Assign(delimiters); }

void VStringTokenizer::SetText(const VString& text) {
  m_text.Assign(text);
  m_position = 0;
}

void VStringTokenizer::SetText(const char* text) {
  m_text.SetString(text);
  m_position = 0;
}

bool VStringTokenizer::NextTokenInto(VString& token) {
  std::int32_t length = TokenLengthAt(m_position);
  if (length < 0) return false;
  token.SetStringWithLength(m_text.CString() + m_position, static_cast<std::uint32_t>(length));
  m_lastLength = length;
  m_position += static_cast<std::uint32_t>(length) + 1;
  return true;
}

// The caller owns the returned string and must release it.
VString* VStringTokenizer::NextToken() {
  if (!HasMoreTokens()) return nullptr;
  VString* token = VString::Create();
  if (token && !NextTokenInto(*token)) {
    token->Release();
    token = nullptr;
  }
  return token;
}

}  // namespace VFoundation
