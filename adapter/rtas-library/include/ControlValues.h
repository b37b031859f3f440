#pragma once
// Control values: the host's signed 32-bit form of every control's whole range, and the
// number-to-text appenders of the control texts. Every double→integer step saturates; a
// range whose ends are equal maps to the bottom value.
#include <cstdint>

inline constexpr std::int32_t kControlValueMin = -2147483647 - 1;
inline constexpr std::int32_t kControlValueMax = 2147483647;

double ControlValueToDouble(std::int32_t value, double minimum, double maximum);
std::int32_t ControlValueFromDouble(double x, double minimum, double maximum);
std::int32_t ControlValueFromInt(std::int32_t n, std::int32_t minimum, std::int32_t maximum);
std::int32_t ControlValueToInt(std::int32_t value, std::int32_t minimum, std::int32_t maximum);

// The same conversions evaluated in single precision, and the pair fixed to the range 0..1.
float ControlValueToFloat(std::int32_t value, float minimum, float maximum);
std::int32_t ControlValueFromFloat(float x, float minimum, float maximum);
float ControlValueToUnitFloat(std::int32_t value);
std::int32_t ControlValueFromUnitFloat(float x);

// Piecewise mapping: `count` segments between count + 1 breakpoints; weights add up to 1.
std::int32_t PiecewiseToControl(double x, const double* breakpoints, const double* weights, std::int32_t count);
double PiecewiseFromControl(std::int32_t value, const double* breakpoints, const double* weights, std::int32_t count);
std::int32_t LogToControl(double x, double minimum, double maximum);
double LogFromControl(std::int32_t value, double minimum, double maximum);
// Rounds x to the step of the segment that holds it (the last step when none does).
void SnapToTable(double* x, const double* breakpoints, const double* steps, std::int32_t count);

// The nearest int32 to a double, NaN giving 0.
std::int32_t SaturatedInt32(double value);

// Appenders to length-prefixed texts that never grow beyond `maximum` characters.
void AppendTwoDecimals(double x, std::uint8_t* text, std::int16_t maximum);
void AppendDecimals(double x, std::uint8_t* text, std::int32_t decimals, std::int16_t maximum);
void AppendDecimalsOptionalInteger(double x, std::uint8_t* text, std::int32_t decimals, std::int16_t maximum,
                                   bool showZeroInteger);
