/*
 * Converts between control values and doubles over the range from GetMinimum to GetMaximum,
 * leaving the arithmetic to the ControlValues helpers.
 */
#include "CPluginControl_Linear.h"

#include <cmath>

#include "ControlValues.h"

// The step count includes the start value and drops a partial last step: 0 to 1 by 0.3 gives 4.
CPluginControl_Linear::CPluginControl_Linear(std::uint32_t id, const char* name, double minimum, double maximum,
                                             double step, double defaultValue, std::uint8_t flags,
                                             const SUnitPrefix* prefixFirst, const SUnitPrefix* prefixEnd)
    : CPluginControl_Continuous(id, name, minimum, maximum, defaultValue, flags, prefixFirst, prefixEnd),
      m_steps(SaturatedInt32(std::trunc((maximum - minimum) / step + 1))) {
  // Set here because the base constructor cannot reach this class's ContinuousToControl.
  SetValue(ContinuousToControl(defaultValue));
}

std::int32_t CPluginControl_Linear::ContinuousToControl(double x) const {
  return ControlValueFromDouble(x, GetMinimum(), GetMaximum());
}

double CPluginControl_Linear::ControlToContinuous(std::int32_t value) const {
  return ControlValueToDouble(value, GetMinimum(), GetMaximum());
}
