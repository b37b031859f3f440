/*
 * Supplies the two conversions between real values and 32-bit control values, and answers the step
 * count from its only field.
 */
#pragma once
// A continuous control mapped linearly and in steps.
#include "CPluginControl_Continuous.h"

// Because the base is virtual, the most derived class constructs CPluginControl_Continuous itself;
// base arguments passed by this class's constructor are ignored in further derived classes.
class CPluginControl_Linear : public virtual CPluginControl_Continuous {
 public:
  CPluginControl_Linear(std::uint32_t id, const char* name, double minimum, double maximum, double step,
                        double defaultValue, std::uint8_t flags, const SUnitPrefix* prefixFirst,
                        const SUnitPrefix* prefixEnd);

  std::int32_t GetNumSteps() const override { return m_steps; }
  std::int32_t ContinuousToControl(double x) const override;
  double ControlToContinuous(std::int32_t value) const override;

 private:
  std::int32_t m_steps;
};
