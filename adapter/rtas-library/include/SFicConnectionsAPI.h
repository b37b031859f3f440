#pragma once
// The host engine's connection services as a DSP process asks for them: talker and listener
// activation, connection preparation and plug-in records. One object serves the whole
// library (SPIFicConnectionsAPI); results are the engine's, 0 when the engine is missing.
#include <cstdint>

#include "host_abi.h"

class SFicConnectionsAPI {
 public:
  virtual std::int32_t ReactivateTalker(std::intptr_t reference, std::int16_t index) = 0;
  virtual std::int32_t DeactivateTalker(std::intptr_t reference, std::int16_t index) = 0;
  virtual std::int32_t ReactivateListener(std::intptr_t reference, std::int16_t index) = 0;
  virtual std::int32_t DeactivateListener(std::intptr_t reference, std::int16_t index) = 0;
  virtual std::int32_t Gestalt(std::uint32_t selector, void* answer) = 0;
  virtual std::int32_t PrepareForConnections(std::int16_t value) = 0;
  // Only the low 8 bits of the engine's status mean anything: 0..255.
  virtual std::int16_t PrepareForConnectionsStatus() = 0;
  // The engine completes the record from the ids at bytes 32, 36 and 40; a null record
  // answers -9013 and reaches no engine.
  virtual std::int32_t CreatePlugInSpec(SFicPlugInSpec* spec) = 0;

 protected:
  ~SFicConnectionsAPI() = default;
};
