/*
 * Input ports join the owner's set and register with the host when built; number 0 becomes one
 * more than GetNumInputs.
 */
#include "CPlugInInput.h"

#include "CPlugIn.h"
#include "HostStructureService.h"

CPlugInInput::CPlugInInput(CPlugIn* owner, std::int32_t number)
    : CPlugInPort(owner, number == 0 ? owner->GetNumInputs() + 1 : number) {
  owner->InputSet().Add(this);
  RegisterWithHost(this, plugin_kind::kInput);
}

CPlugInInput::~CPlugInInput() {
  GetOwner()->InputSet().Remove(this);
  UnregisterFromHost(this);
}
