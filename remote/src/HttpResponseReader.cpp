#include "HttpResponseReader.h"

#include <algorithm>

namespace pelremote {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

wxString Text(const std::string& bytes) {
  const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  if (!text.empty() || bytes.empty()) return text;
  return wxString::From8BitData(bytes.data(), bytes.size());
}

}  // namespace

void HttpResponseReader::Reset() { *this = HttpResponseReader(); }

HttpResponseReader::State HttpResponseReader::Add(const char* data, std::size_t size) {
  if (state_ != State::kReading) return state_;
  head_.append(data, size);
  // A line ends at LF, with or without CR before it; the first empty line after the
  // status line ends the head. Nothing past the cap is searched.
  for (; scanned_ < head_.size() && scanned_ < kMaxHeadBytes; ++scanned_) {
    if (head_[scanned_] != '\n') continue;
    std::size_t end = scanned_;
    if (end > lineStart_ && head_[end - 1] == '\r') --end;
    if (end == lineStart_ && lineStart_ > 0) return state_ = Parse(lineStart_, scanned_ + 1);
    lineStart_ = scanned_ + 1;
  }
  if (head_.size() >= kMaxHeadBytes) state_ = State::kRefused;
  return state_;
}

HttpResponseReader::State HttpResponseReader::Parse(std::size_t headEnd, std::size_t bodyStart) {
  bodyStart_ = head_.substr(bodyStart);
  head_.resize(headEnd);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < head_.size();) {
    const std::size_t end = std::min(head_.find('\n', at), head_.size());
    std::string line = head_.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  if (lines.empty() || !ParseStatusLine(lines.front())) return State::kRefused;

  // A folded line continues the field just before it; after a line that is no field
  // there is nothing to continue.
  bool open = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && IsBlank(line.front())) {
      const std::string more = Trimmed(line);
      if (!open || more.empty()) continue;
      std::string& value = fields_.back().second;
      if (!value.empty()) value += ' ';
      value += more;
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::string name = colon == std::string::npos ? std::string() : Trimmed(line.substr(0, colon));
    open = !name.empty();
    if (open) fields_.emplace_back(name, Trimmed(line.substr(colon + 1)));
  }

  // Two lengths that disagree leave no length to trust, and with it no way to tell a
  // whole body from a cut one.
  const std::string* length = nullptr;
  for (const auto& [name, value] : fields_) {
    if (!SameName(name, "Content-Length")) continue;
    if (length && value != *length) return State::kRefused;
    length = &value;
  }
  return State::kComplete;
}

bool HttpResponseReader::ParseStatusLine(const std::string& line) {
  if (line.compare(0, 5, "HTTP/") != 0) return false;
  std::size_t at = line.find_first_of(" \t", 5);
  if (at == std::string::npos) return false;
  while (at < line.size() && IsBlank(line[at])) ++at;
  // Three digits, the first not 0; the reason phrase after them may be missing.
  if (line.size() - at < 3 || line[at] == '0') return false;
  for (std::size_t i = at; i < at + 3; ++i)
    if (!IsDigit(line[i])) return false;
  if (at + 3 < line.size() && IsDigit(line[at + 3])) return false;
  status_ = (line[at] - '0') * 100 + (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
  return true;
}

const std::string* HttpResponseReader::Find(const std::string& name) const {
  for (const auto& [key, value] : fields_)
    if (SameName(key, name)) return &value;
  return nullptr;
}

wxString HttpResponseReader::GetHeader(const wxString& name) const {
  if (state_ != State::kComplete) return wxString();
  const std::string* value = Find(name.utf8_string());
  return value ? Text(*value) : wxString();
}

}  // namespace pelremote
