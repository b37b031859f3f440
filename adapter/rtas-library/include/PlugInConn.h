#pragma once
// The connection bookkeeping of one plug-in instance as the host addresses it: 1-based input
// and output connection indexes, a connection value per place (0 for none). Main thread only.
#include <cstdint>

class PlugInConn {
 public:
  virtual ~PlugInConn() = default;

  virtual std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* connected) = 0;
  virtual std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* connected) = 0;
  virtual std::int32_t IsOutputFree(std::int32_t index, std::uint8_t* free) = 0;
  virtual std::int32_t ConnectInput(std::int32_t index, std::intptr_t value) = 0;
  virtual std::int32_t DisconnectInput(std::int32_t index) = 0;
  virtual std::int32_t ConnectOutput(std::int32_t index, std::intptr_t value) = 0;
  virtual std::int32_t DisconnectOutput(std::int32_t index) = 0;
  virtual std::int32_t GetNumInputs(std::int16_t* count) = 0;
  virtual std::int32_t GetNumOutputs(std::int16_t* count) = 0;
};
