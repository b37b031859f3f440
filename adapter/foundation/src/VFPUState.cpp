/*
 * Rounds floating-point results downward during its lifetime, then restores the saved environment.
 */
#include "VFPUState.h"

namespace VFoundation {

VFPUState::VFPUState() {
  std::fegetenv(&m_saved);
  std::fesetround(FE_DOWNWARD);
}

VFPUState::~VFPUState() { std::fesetenv(&m_saved); }

}  // namespace VFoundation
