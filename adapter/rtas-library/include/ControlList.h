#pragma once
// The controls a process shows to the host, owned and addressed by the host's 1-based
// control index. Filled while the process is set up; it never shrinks while it lives.
#include <cstdint>
#include <vector>

#include "CPluginControl.h"

class ControlList {
 public:
  ControlList() = default;
  ~ControlList();
  ControlList(const ControlList&) = delete;
  ControlList& operator=(const ControlList&) = delete;

  // Takes ownership; a null control throws CDAEError -7053 and changes nothing.
  void Add(CPluginControl* control);
  // Both throw CDAEError -7300 for an index outside 1..Count().
  CPluginControl* Get(std::int32_t index) const;
  std::uintptr_t GetRaw(std::int32_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(m_controls.size()); }
  bool IsValidIndex(std::int32_t index) const { return index >= 1 && index <= Count(); }
  // True for a valid index; throws CDAEError -7300 otherwise.
  bool CheckIndex(std::int32_t index) const;

 private:
  std::vector<CPluginControl*> m_controls;
};
