#pragma once
// Doubles as text with significant digits: a field of up to five characters is filled as
// far as it goes; wider fields get the converter's significant length (6 unless set).
#include "VConvertToTextTmpl.h"

namespace VCtrl {

class VConvertDoubleToText : public VConvertToTextTmpl<double> {
 public:
  VConvertDoubleToText() = default;

  void Convert(double value, char* buffer, std::int32_t length) override;

  std::int32_t GetSignificantLength() const { return m_significant; }
  void SetSignificantLength(std::int32_t length) { m_significant = length; }

 private:
  std::int32_t m_significant = 6;
};

}  // namespace VCtrl
