#pragma once
// Turns a number into text in a caller's buffer; the value box shows its value through
// one when it is given one.
#include <cstdint>

namespace VCtrl {

template <typename T>
class VConvertToTextTmpl {
 public:
  VConvertToTextTmpl() = default;
  VConvertToTextTmpl(const VConvertToTextTmpl&) = default;
  VConvertToTextTmpl& operator=(const VConvertToTextTmpl&) = default;
  virtual ~VConvertToTextTmpl() = default;

  // Writes at most length - 1 characters and a terminator; nothing for a null buffer or
  // a length below 1.
  virtual void Convert(T value, char* buffer, std::int32_t length) = 0;
};

}  // namespace VCtrl
