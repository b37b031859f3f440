#pragma once
// An input port: joins its owner's input set and registers with the host (kind 4) while it
// lives. Number 0 takes the next free number.
#include "CPlugInPort.h"

class CPlugInInput : public CPlugInPort {
 public:
  CPlugInInput(CPlugIn* owner, std::int32_t number);
  ~CPlugInInput() override;
};
