#pragma once
// What a plug-in hands out for a control it does not have: the type's substitute, built for
// the type's default plug-in and living as long as the type. Its requests answer -7300.
#include "CSNPlugInControl.h"
#include "PlugInModelError.h"

class CDefaultPlugInControl : public CSNPlugInControl {
 public:
  explicit CDefaultPlugInControl(CPlugIn* owner) : CSNPlugInControl(owner) {}

  std::int32_t Slot4(std::intptr_t) override { return model_error::kBadControl; }
  std::int32_t Slot5(std::intptr_t) override { return model_error::kBadControl; }
  std::int32_t Slot6(std::intptr_t) override { return model_error::kBadControl; }
  std::int32_t Slot7(std::intptr_t) override { return model_error::kBadControl; }
  std::int32_t Slot9(std::intptr_t) override { return model_error::kBadControl; }
  std::int32_t Slot21(std::intptr_t, std::intptr_t) override { return model_error::kBadControl; }
};
