/*
 * Converts between parameter values and 32-bit control values, and appends numbers to
 * length-prefixed text. The full std::int32_t range stands for the span from minimum to maximum:
 * on the way to a control value the input is limited, turned into a fraction of the span and
 * scaled, and SaturatedInt32 makes the final cast. The logarithmic pair reuses the linear one on
 * logarithms, while the piecewise pair gives each segment a share of the range by its weight.
 */
#include "ControlValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "LibraryUtilities.h"

namespace {

constexpr double kScale = 4294967295.0;
constexpr double kOffset = 2147483648.0;

// Takes the bounds in either order, since std::clamp needs the lower one first; NaN becomes the
// lower bound.
double Limit(double x, double a, double b) {
  if (std::isnan(x)) return std::min(a, b);
  return a <= b ? std::clamp(x, a, b) : std::clamp(x, b, a);
}

void AppendRaw(std::uint8_t* text, const char* chars, std::int16_t maximum) {
  if (!text) return;
  std::uint8_t piece[256];
  CStrToStr255(chars, piece);
  AppendPStr(maximum, piece, text);
}

// Integer and fraction digits of |x| rounded to `decimals` places, without a sign.
void SplitDecimals(double x, std::int32_t decimals, double* integer, double* fraction) {
  double power = std::pow(10.0, decimals);
  double c = std::fabs(x) + 0.05 * std::pow(10.0, -decimals);
  double i = std::floor(c);
  double f = std::floor((c - i) * power + 0.5);
  // Rounding can fill up the fraction and must then carry: 1.97 with one decimal gives f = 10, so
  // the result is 2 and 0.
  if (f >= power) {
    i += 1;
    f = 0;
  }
  *integer = std::isfinite(i) ? i : 0;
  *fraction = std::isfinite(f) ? f : 0;
}

void AppendDecimalsImpl(double x, std::uint8_t* text, std::int32_t decimals, std::int16_t maximum,
                        bool showZeroInteger) {
  decimals = std::clamp(decimals, 0, 15);
  double integer, fraction;
  SplitDecimals(x, decimals, &integer, &fraction);
  char buffer[400];
  // Tested on the rounded digits, so -0.001 with two decimals comes out as 0.00 without a sign.
  if (x < 0 && (integer != 0 || fraction != 0)) AppendRaw(text, "-", maximum);
  if (integer != 0 || showZeroInteger) {
    std::snprintf(buffer, sizeof buffer, "%.0f", integer);
    AppendRaw(text, buffer, maximum);
  }
  if (decimals > 0) {
    std::snprintf(buffer, sizeof buffer, ".%0*.0f", static_cast<int>(decimals), fraction);
    AppendRaw(text, buffer, maximum);
  }
}

}  // namespace

// Casting a double outside the std::int32_t range is undefined, so both ends are caught first; NaN
// gives 0.
std::int32_t SaturatedInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return kControlValueMax;
  if (value <= -2147483648.0) return kControlValueMin;
  return static_cast<std::int32_t>(value);
}

double ControlValueToDouble(std::int32_t value, double minimum, double maximum) {
  return minimum + (maximum - minimum) * ((static_cast<double>(value) + kOffset) / kScale);
}

// Rounds to the nearest control value: 0 in the range -1 to 1 gives t = 0.5 and the result 0.
// Equal bounds return early because the span is a divisor.
std::int32_t ControlValueFromDouble(double x, double minimum, double maximum) {
  if (!(maximum != minimum)) return kControlValueMin;
  double t = (Limit(x, minimum, maximum) - minimum) / (maximum - minimum);
  return SaturatedInt32(std::floor(t * kScale - kOffset + 0.5));
}

// Truncates, while ControlValueToInt rounds and so brings the integer back: 1 in the range 0 to 2
// gives control value 0, which converts to 1 again.
std::int32_t ControlValueFromInt(std::int32_t n, std::int32_t minimum, std::int32_t maximum) {
  if (minimum == maximum) return kControlValueMin;
  double limited = Limit(n, minimum, maximum);
  double t = (limited - minimum) / (static_cast<double>(maximum) - minimum);
  return SaturatedInt32(std::trunc(t * kScale - kOffset));
}

std::int32_t ControlValueToInt(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
  double span = static_cast<double>(maximum) - minimum;
  return SaturatedInt32(std::floor(minimum + span * ((static_cast<double>(value) + kOffset) / kScale) + 0.5));
}

float ControlValueToFloat(std::int32_t value, float minimum, float maximum) {
  return minimum + (maximum - minimum) * ((static_cast<float>(value) + 2147483648.0f) / 4294967295.0f);
}

// As a float, 4294967295 becomes 4294967296, so x at maximum gives 2147483648, one too many for
// the type, and SaturatedInt32 has to bring it back.
std::int32_t ControlValueFromFloat(float x, float minimum, float maximum) {
  if (!(maximum != minimum)) return kControlValueMin;
  float limited = static_cast<float>(Limit(x, minimum, maximum));
  float t = (limited - minimum) / (maximum - minimum);
  return SaturatedInt32(std::floor(static_cast<double>(t * 4294967295.0f - 2147483648.0f + 0.5f)));
}

float ControlValueToUnitFloat(std::int32_t value) { return ControlValueToFloat(value, 0.0f, 1.0f); }

std::int32_t ControlValueFromUnitFloat(float x) { return ControlValueFromFloat(x, 0.0f, 1.0f); }

// The breakpoints array holds count + 1 entries, rising or falling, and weights holds count shares
// of the range. With breakpoints 0, 10, 100 and weights 0.5, 0.5, x = 5 is half of the first
// share, so the fraction is 0.25 and the result -1073741824.
std::int32_t PiecewiseToControl(double x, const double* breakpoints, const double* weights, std::int32_t count) {
  if (!breakpoints || !weights || count <= 0) return kControlValueMin;
  x = Limit(x, breakpoints[0], breakpoints[count]);
  double before = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    double low = breakpoints[i], high = breakpoints[i + 1];
    bool inside = low <= high ? (low <= x && x < high) : (high < x && x <= low);
    if (inside) {
      double part = high != low ? (x - low) / (high - low) : 0.0;
      return SaturatedInt32(std::trunc((before + weights[i] * part) * kScale - kOffset));
    }
    before += weights[i];
  }
  // Reached for x at the last breakpoint, because each segment excludes its far end.
  return kControlValueMax;
}

double PiecewiseFromControl(std::int32_t value, const double* breakpoints, const double* weights, std::int32_t count) {
  if (!breakpoints || !weights || count <= 0) return 0.0;
  // Dividing by 2 to the 32nd keeps f below 1 even at the highest control value; -1073741824 gives
  // 0.25, which the breakpoints above turn back into 5.
  double f = (static_cast<double>(value) + kOffset) / 4294967296.0;
  double c = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (f >= c && f < c + weights[i] && weights[i] > 0) {
      return breakpoints[i] + (breakpoints[i + 1] - breakpoints[i]) * (f - c) / weights[i];
    }
    c += weights[i];
  }
  return kControlValueMax;
}

namespace {
double LogOrZero(double x) { return x > 0 ? std::log(x) : 0.0; }
}  // namespace

// With positive bounds, equal steps of the control are equal ratios of x: in the range 10 to 1000,
// x = 100 lands at about the middle, near control value 0.
std::int32_t LogToControl(double x, double minimum, double maximum) {
  x = Limit(x, minimum, maximum);
  return ControlValueFromDouble(LogOrZero(x), LogOrZero(minimum), LogOrZero(maximum));
}

double LogFromControl(std::int32_t value, double minimum, double maximum) {
  double x = std::exp(ControlValueToDouble(value, LogOrZero(minimum), LogOrZero(maximum)));
  return Limit(x, minimum, maximum);
}

// The steps array holds count + 1 entries, the last one for values outside all segments.
void SnapToTable(double* x, const double* breakpoints, const double* steps, std::int32_t count) {
  if (!x || !breakpoints || !steps || count < 0) return;
  std::int32_t segment = count;
  for (std::int32_t i = 0; i < count; ++i) {
    if (breakpoints[i] <= *x && *x < breakpoints[i + 1]) {
      segment = i;
      break;
    }
  }
  // A value of 7.3 with step 0.5 becomes 7.5; a step of 0 leaves the value as it is.
  double step = steps[segment];
  if (step == 0 || !std::isfinite(*x)) return;
  *x = step * std::trunc(*x / step + 0.5);
}

void AppendTwoDecimals(double x, std::uint8_t* text, std::int16_t maximum) {
  // Adding half a hundredth before the split lets the carry reach the integer: 2.996 becomes 3.001
  // and is written as 3.00.
  double magnitude = std::fabs(x) + 0.005;
  if (!std::isfinite(magnitude)) magnitude = 0;
  double integer = std::trunc(magnitude);
  auto hundredths = static_cast<int>(std::trunc((magnitude - integer) * 100.0)) % 100;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%s%.0f.%02d", x < 0 ? "-" : "", integer, hundredths);
  AppendRaw(text, buffer, maximum);
}

void AppendDecimals(double x, std::uint8_t* text, std::int32_t decimals, std::int16_t maximum) {
  AppendDecimalsImpl(x, text, decimals, maximum, true);
}

void AppendDecimalsOptionalInteger(double x, std::uint8_t* text, std::int32_t decimals, std::int16_t maximum,
                                   bool showZeroInteger) {
  AppendDecimalsImpl(x, text, decimals, maximum, showZeroInteger);
}
