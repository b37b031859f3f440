#pragma once
// What a plug-in without a user interface hands out: the type's substitute, which answers
// -7026 where the base form does not know the request.
#include "CPlugInUserInterface.h"
#include "PlugInModelError.h"

class CDefaultPlugInUserInterface : public CPlugInUserInterface {
 public:
  explicit CDefaultPlugInUserInterface(CPlugIn* owner) : CPlugInUserInterface(owner) {}

  std::int32_t Slot1() override { return model_error::kUnsupported; }
  std::int32_t Slot2(std::uint8_t* out) override;
  std::int32_t Slot3() override { return model_error::kUnsupported; }
  std::int32_t Slot5(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot6(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot7(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot8(std::intptr_t) override { return model_error::kUnsupported; }
  std::int32_t Slot9() override { return model_error::kUnsupported; }
  std::int32_t Slot10() override { return model_error::kUnsupported; }
};
