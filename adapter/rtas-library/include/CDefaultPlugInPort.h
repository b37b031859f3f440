#pragma once
// What a plug-in hands out for a port it does not have: number 0, in no set, and it refuses
// every change with -7106.
#include "CPlugInPort.h"
#include "PlugInModelError.h"

class CDefaultPlugInPort : public CPlugInPort {
 public:
  explicit CDefaultPlugInPort(CPlugIn* owner) : CPlugInPort(owner, 0) {}

  bool HasBuffer() override { return true; }
  bool IsRealPort() override { return false; }
  std::int32_t SetBuffer(void* buffer) override;
  std::int32_t ClearBuffer() override;
  std::int32_t GetBufferInfo(std::int32_t* first, std::int32_t* second) override;
  std::int32_t Slot7(std::intptr_t) override { return model_error::kBadPort; }
  std::int32_t Slot8(std::intptr_t) override { return model_error::kBadPort; }
};
