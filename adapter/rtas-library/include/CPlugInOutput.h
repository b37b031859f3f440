#pragma once
// An output port: joins its owner's output set and registers with the host (kind 5) while it
// lives. Number 0 takes the next free number.
#include "CPlugInPort.h"

class CPlugInOutput : public CPlugInPort {
 public:
  CPlugInOutput(CPlugIn* owner, std::int32_t number);
  ~CPlugInOutput() override;
};
