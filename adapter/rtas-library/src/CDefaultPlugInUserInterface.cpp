/*
 * Answers Slot2 with an error but still defines its output.
 */
#include "CDefaultPlugInUserInterface.h"

std::int32_t CDefaultPlugInUserInterface::Slot2(std::uint8_t* out) {
  if (out) *out = 0;
  return model_error::kUnsupported;
}
