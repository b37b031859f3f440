/*
 * Owns the controls added to it, deletes them in its destructor and hands them out by an index
 * that starts at 1. A null control or a bad index throws CDAEError.
 */
#include "ControlList.h"

#include <memory>

#include "CDAEError.h"
#include "host_abi.h"

ControlList::~ControlList() {
  for (CPluginControl* control : m_controls) delete control;
}

void ControlList::Add(CPluginControl* control) {
  if (!control) throw CDAEError(host_error::kNullObject);
  // If push_back throws, this deletes the control; release hands it to the list only after the
  // pointer is stored.
  std::unique_ptr<CPluginControl> owned(control);
  m_controls.push_back(control);
  owned.release();
}

CPluginControl* ControlList::Get(std::int32_t index) const {
  CheckIndex(index);
  return m_controls[static_cast<std::size_t>(index - 1)];
}

std::uintptr_t ControlList::GetRaw(std::int32_t index) const { return reinterpret_cast<std::uintptr_t>(Get(index)); }

bool ControlList::CheckIndex(std::int32_t index) const {
  if (!IsValidIndex(index)) throw CDAEError(host_error::kBadControlIndex);
  return true;
}
