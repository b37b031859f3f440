#pragma once
// Switches the floating-point rounding to toward minus infinity for the guard's life
// and restores the whole saved environment afterwards.
#include <cfenv>

namespace VFoundation {

class VFPUState {
 public:
  VFPUState();
  ~VFPUState();
  VFPUState(const VFPUState&) = delete;
  VFPUState& operator=(const VFPUState&) = delete;

 private:
  std::fenv_t m_saved;
};

}  // namespace VFoundation
