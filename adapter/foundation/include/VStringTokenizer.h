#pragma once
// Splits a text at delimiter characters. Every delimiter ends a token, so two in a row
// give an empty token; a trailing delimiter gives none.
#include <cstdint>

#include "VObject.h"
#include "VString.h"

namespace VFoundation {

class VStringTokenizer : public VObject {
 public:
  VStringTokenizer(const char* text, char delimiter);
  ~VStringTokenizer() override;
  VStringTokenizer(const VStringTokenizer&) = delete;
  VStringTokenizer& operator=(const VStringTokenizer&) = delete;

  static VClass* StaticClass();

  // Counted from the start of the text; the position stays.
  virtual std::int32_t CountTokens();
  virtual bool HasMoreTokens();
  virtual void SetDelimiter(char delimiter);
  virtual void SetDelimiters(const VString& delimiters);
  // Both reset the position; the count taken at construction stays.
  virtual void SetText(const VString& text);
  virtual void SetText(const char* text);
  virtual bool NextTokenInto(VString& token);
  // A pooled string the caller releases; null when no token is left.
  virtual VString* NextToken();

  std::int32_t StoredCount() const { return m_count; }

 private:
  // The length of the token at position, or -1 when none starts there.
  std::int32_t TokenLengthAt(std::uint32_t position) const;

  std::int32_t m_count = 0;
  std::int32_t m_lastLength = 0;
  std::uint32_t m_position = 0;
  VString m_text;
  VString m_delimiters;
};

}  // namespace VFoundation
