/*
 * Gives default answers for a plug-in control and ties its lifetime to two registrations: the
 * constructor enters the control in its owner's set and with the host, and the destructor takes it
 * out of both.
 */
#include "CSNPlugInControl.h"

#include "CPlugIn.h"
#include "HostStructureService.h"

CSNPlugInControl::CSNPlugInControl(CPlugIn* owner) : m_owner(owner) {
  owner->ControlSet().Add(this);
  RegisterWithHost(this, plugin_kind::kControl);
}

// Uses m_owner, so the owner must still exist when the control is destroyed.
CSNPlugInControl::~CSNPlugInControl() {
  m_owner->ControlSet().Remove(this);
  UnregisterFromHost(this);
  ClearNames(m_names);
}

void CSNPlugInControl::GetName(SPlugInName& name) { GetFittingName(m_names, name); }

void CSNPlugInControl::GetNameAndFlag(SPlugInName& name, std::int32_t* flag) {
  GetName(name);
  if (flag) *flag = 0;
}

void CSNPlugInControl::GetValueText(SPlugInName& text) { text.SetText("0"); }

void CSNPlugInControl::GetUnitText(SPlugInName& text) { text.SetText(""); }

void CSNPlugInControl::GetRange(std::int32_t* minimum, std::int32_t* maximum) {
  if (minimum) *minimum = 0;
  if (maximum) *maximum = 0;
}
