/*
 * Turns numbers into short texts limited to a count of characters, in which sign and decimal point
 * are included. FormatSignificant picks the number of decimals from the magnitude, rounds to a
 * whole number and writes its digits backwards; FormatInteger uses the standard conversion. Both
 * end in Cut, which copies the text into a VString.
 */
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "VFPUState.h"

namespace VCtrl {

namespace {

constexpr std::int32_t kWidest = 16;

VString Cut(const std::string& text, std::int32_t n) {
  VString out;
  out.SetString(text.substr(0, static_cast<std::size_t>(std::max(0, n))).c_str());
  return out;
}

}  // namespace

VString FormatSignificant(double value, std::int32_t n, bool plus) {
  n = std::min(n, kWidest);
  std::string text;
  {
    VFoundation::VFPUState downward;
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-10)) {
      // NaN falls here too: no digits to give.
      text = plus ? "+0" : "0";
    } else {
      const double k = std::floor(n - std::log10(magnitude) - 1);
      // The first limit leaves room for the digits before the point, the second for one digit and
      // the point. For 3.14159 and n = 4 both give 2, so r is 314 and the text is 3.14.
      const double d = std::min(k, static_cast<double>(n - 2));
      if (d < 0) {
        text = value < 0 ? "-large" : (plus ? "+large" : "large");
      } else {
        const auto decimals = static_cast<std::int32_t>(d);
        // Powers of ten by multiplication: exact in every rounding mode (the library's
        // pow need not be when rounding downward).
        double scale = 1.0;
        for (std::int32_t i = 0; i < decimals; ++i) scale *= 10.0;
        const double r = std::floor(magnitude * scale + 0.5);
        // Digits from the last one backwards, the point once the decimals are out.
        std::string reversed;
        std::int32_t digits = 0;
        auto put = [&](int digit) {
          if (digits == decimals && digits > 0) reversed.push_back('.');
          reversed.push_back(static_cast<char>('0' + digit));
          ++digits;
        };
        put(static_cast<int>(r - std::floor(r / 10) * 10));
        for (double v = r / 10; v >= 1 && digits < n; v = v / 10)
          put(static_cast<int>(std::floor(v - std::floor(v / 10) * 10)));
        while (digits <= decimals) put(0);
        if (value < 0) {
          reversed.push_back('-');
        } else if (plus) {
          reversed.push_back('+');
        }
        text.assign(reversed.rbegin(), reversed.rend());
      }
    }
  }
  text = text.substr(0, static_cast<std::size_t>(std::max(0, n)));
  // The sign is not counted in the decimals, so the cut can end on the point: -12.34 with n = 4
  // becomes -12.3, then -12., and finally -12.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return Cut(text, n);
}

VString FormatInteger(long value, std::int32_t n, bool plus) {
  if (n > kWidest) n = kWidest;
  // A width of zero or less means the default of six characters here, not an empty text.
  if (n <= 0) n = 6;
  const std::string text = plus && value >= 0 ? "+" + std::to_string(value) : std::to_string(value);
  return Cut(text, n);
}

}  // namespace VCtrl
