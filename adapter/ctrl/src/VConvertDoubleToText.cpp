#include "VConvertDoubleToText.h"

#include <algorithm>
#include <cstring>

#include "NumberText.h"

namespace VCtrl {

void VConvertDoubleToText::Convert(double value, char* buffer, std::int32_t length) {
  if (!buffer || length < 1) return;
  const VString text = FormatSignificant(value, length > 5 ? m_significant : length, false);
  // The field is n characters; the buffer also holds the terminator.
  const std::size_t count = std::min(static_cast<std::size_t>(text.Length()), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text.CString(), count);
  buffer[count] = '\0';
}

}  // namespace VCtrl
