#pragma once
// The adapter's own view of one of its processes: control access by 1-based index, the
// custom editor, idle and the instance counter.
#include <cstdint>

#include "win/types.h"

class ITemplateCustomUI;

class ITemplateProcess {
 public:
  virtual ~ITemplateProcess() = default;
  virtual std::int32_t SetControlValue(std::int32_t control, std::int32_t value) = 0;
  virtual std::int32_t GetControlValue(std::int32_t control, std::int32_t* value) = 0;
  virtual std::int32_t GetControlDefaultValue(std::int32_t control, std::int32_t* value) = 0;
  // Takes ownership.
  virtual void SetCustomUI(ITemplateCustomUI* ui) = 0;
  virtual std::int32_t TouchControl(std::int32_t control) = 0;
  virtual std::int32_t ReleaseControl(std::int32_t control) = 0;
  virtual void DoIdle() = 0;
  virtual win::HMODULE GetInstanceHandle() = 0;
  virtual void IncrementInstanceCount() = 0;
  virtual std::int16_t DecrementInstanceCount(std::int16_t ignored) = 0;
};
