#pragma once
// The head of an HTTP answer (status line and header fields), read from the bytes as
// they come off the connection. What a server sends is taken as bytes: a NUL, a bare LF,
// a missing reason phrase or a line without a colon never stops the reading, and the
// head as a whole is capped, so that a broken or hostile server can neither keep the
// reader busy on bytes it already holds nor make it grow without end.
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pelremote {

class HttpResponseReader {
 public:
  // The most a head (status line, fields and the blank line after them) may take.
  static constexpr std::size_t kMaxHeadBytes = 64 * 1024;

  enum class State {
    kReading,   // the blank line that ends the head has not come yet
    kComplete,  // status and fields are known
    kRefused,   // no HTTP status line, a head beyond the cap, or two different lengths
  };

  // Forgets the last answer.
  void Reset();
  // Takes the next bytes of the connection; the state after them. Bytes given once the
  // head is complete or refused are ignored.
  State Add(const char* data, std::size_t size);
  State GetState() const { return state_; }
  // The status code of a complete head.
  int GetStatus() const { return status_; }
  // The value of the first field with this name (not case-sensitive), without the blanks
  // around it; empty when absent. Bytes that are not UTF-8 are read as Latin-1.
  wxString GetHeader(const wxString& name) const;
  // What came after the head in the same bytes: the beginning of the body.
  const std::string& GetBodyStart() const { return bodyStart_; }

 private:
  State Parse(std::size_t headEnd, std::size_t bodyStart);
  bool ParseStatusLine(const std::string& line);
  void AddFieldLine(const std::string& line);
  const std::string* Find(const std::string& name) const;

  State state_ = State::kReading;
  std::string head_;
  // Where the line being read begins in head_, and how far head_ was searched.
  std::size_t lineStart_ = 0;
  std::size_t scanned_ = 0;
  int status_ = 0;
  std::vector<std::pair<std::string, std::string>> fields_;
  std::string bodyStart_;
};

}  // namespace pelremote
