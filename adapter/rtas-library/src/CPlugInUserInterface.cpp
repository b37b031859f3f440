/*
 * Slot2 zeroes the caller's byte if given and answers kUnknownRoutine.
 */
#include "CPlugInUserInterface.h"

std::int32_t CPlugInUserInterface::Slot2(std::uint8_t* out) {
  if (out) *out = 0;
  return model_error::kUnknownRoutine;
}
