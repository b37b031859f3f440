#pragma once
// Connection bookkeeping over two caller-owned arrays of connection values, with the checked
// connection helpers: -7106 for an index outside the array, -7100 or -7101 for a taken
// place, -7107 for disconnecting an empty one. The arrays are cleared on construction and
// must outlive the object.
#include <cstdint>

#include "PlugInConn.h"

class AS_Conn : public PlugInConn {
 public:
  AS_Conn(std::int32_t inputCount, std::int32_t outputCount, std::intptr_t* inputs, std::intptr_t* outputs);

  std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* connected) override;
  std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* connected) override;
  std::int32_t IsOutputFree(std::int32_t index, std::uint8_t* free) override;
  std::int32_t ConnectInput(std::int32_t index, std::intptr_t value) override;
  std::int32_t DisconnectInput(std::int32_t index) override;
  std::int32_t ConnectOutput(std::int32_t index, std::intptr_t value) override;
  std::int32_t DisconnectOutput(std::int32_t index) override;
  // The low 16 bits of the counts.
  std::int32_t GetNumInputs(std::int16_t* count) override;
  std::int32_t GetNumOutputs(std::int16_t* count) override;

 private:
  std::int32_t m_inputCount;
  std::int32_t m_outputCount;
  std::intptr_t* m_inputs;
  std::intptr_t* m_outputs;
};
