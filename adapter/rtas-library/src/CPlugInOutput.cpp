/*
 * Output ports join the owner's set and register with the host, undoing both when destroyed;
 * number 0 becomes GetNumOutputs plus one.
 */
#include "CPlugInOutput.h"

#include "CPlugIn.h"
#include "HostStructureService.h"

CPlugInOutput::CPlugInOutput(CPlugIn* owner, std::int32_t number)
    : CPlugInPort(owner, number == 0 ? owner->GetNumOutputs() + 1 : number) {
  owner->OutputSet().Add(this);
  RegisterWithHost(this, plugin_kind::kOutput);
}

CPlugInOutput::~CPlugInOutput() {
  GetOwner()->OutputSet().Remove(this);
  UnregisterFromHost(this);
}
