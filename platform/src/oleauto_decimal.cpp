// Decimals to and from doubles.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "win/oleauto.h"

namespace win {

namespace {

using U128 = unsigned __int128;
constexpr int kMaxScale = 28;
const U128 kLimit = static_cast<U128>(1) << 96;

U128 Mantissa(const DECIMAL& d) { return (static_cast<U128>(d.Hi32) << 64) | d.Lo64; }

}  // namespace

HRESULT VarR8FromDec(const DECIMAL* in, double* out) {
  if (!in || !out) return E_INVALIDARG;
  if (in->scale > kMaxScale) return E_INVALIDARG;
  // A mantissa may use 96 bits and a double keeps 53, so long decimals are rounded here.
  double value = static_cast<double>(Mantissa(*in));
  value /= std::pow(10.0, in->scale);
  *out = (in->sign & DECIMAL_NEG) ? -value : value;
  return S_OK;
}

HRESULT VarDecFromR8(double in, DECIMAL* out) {
  if (!out) return E_INVALIDARG;
  // The bound is 2 to the power 96, one more than the largest mantissa. NaN and the infinities are
  // refused here too.
  if (!std::isfinite(in) || std::fabs(in) >= 79228162514264337593543950336.0) return DISP_E_OVERFLOW;
  DECIMAL d{};
  d.sign = in < 0 ? DECIMAL_NEG : 0;
  if (in != 0) {
    // 15 significant digits, as the double can promise them: d.dddddddddddddde±x.
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(in));
    U128 mantissa = 0;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // For 1.5 the text is 1.50000000000000e+00, so the mantissa is 150000000000000 at scale 14;
    // trimming below makes it 15 at scale 1.
    int scale = 14 - exponent;
    while (scale < 0) {
      mantissa *= 10;
      ++scale;
    }
    // Below the smallest step the digits round away; trailing zeros add no precision.
    while (scale > kMaxScale) {
      // For 1e-29 the scale starts at 43, and 15 steps bring the mantissa to 0.
      const bool up = mantissa % 10 >= 5;
      mantissa = mantissa / 10 + (up ? 1 : 0);
      --scale;
    }
    while (scale > 0 && mantissa % 10 == 0 && mantissa != 0) {
      mantissa /= 10;
      --scale;
    }
    if (mantissa >= kLimit) return DISP_E_OVERFLOW;
    // A value that rounded away becomes plain zero, without a minus sign or a scale.
    if (mantissa == 0) {
      scale = 0;
      d.sign = 0;
    }
    d.scale = static_cast<BYTE>(scale);
    d.Hi32 = static_cast<ULONG>(mantissa >> 64);
    d.Lo64 = static_cast<std::uint64_t>(mantissa);
  }
  *out = d;
  return S_OK;
}

}  // namespace win
