#pragma once
// The control service's documents, written by hand apart from the program's:
// reading a call and printing the replies.

#include <optional>
#include <string>
#include <vector>

namespace simunit {

struct ControlValue {
  bool isString = true;
  std::string text;  // the string, or the int's decimal text
  friend bool operator==(const ControlValue&, const ControlValue&) = default;
};

struct ControlCall {
  std::string raw;         // the bytes received, the terminating NUL included when there was one
  std::string method;      // empty when the text is not a methodCall
  bool hasParams = false;  // a params element was present
  std::vector<ControlValue> params;
};

// None when the text is not a methodCall with string and int parameters; raw is left empty.
std::optional<ControlCall> ParseControlCall(const std::string& text);
std::string ControlValuesResponse(const std::vector<std::string>& strings);
std::string ControlEmptyResponse();
std::string ControlFaultResponse(int code, const std::string& faultString);

}  // namespace simunit
