#pragma once
// Reads a number from text; the value box parses typed text through one when it is
// given one.
namespace VCtrl {

template <typename T>
class VConvertFromTextTmpl {
 public:
  VConvertFromTextTmpl() = default;
  VConvertFromTextTmpl(const VConvertFromTextTmpl&) = default;
  VConvertFromTextTmpl& operator=(const VConvertFromTextTmpl&) = default;
  virtual ~VConvertFromTextTmpl() = default;

  virtual T Convert(const char* text) = 0;
};

}  // namespace VCtrl
