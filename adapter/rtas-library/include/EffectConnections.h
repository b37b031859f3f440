#pragma once
// The input and output connections of an RTAS or AudioSuite effect process: 48 places per
// direction, addressed by the host's 1-based connection index. An index inside one of the
// process's aux output stems is stored and answered without the taken and empty checks;
// every index, aux ones too, is checked against the 48 places. Connecting or disconnecting
// the side input's index tells the process first. Main thread only.
#include <cstdint>

#include "host_abi.h"

class CEffectProcess;

class EffectConnections {
 public:
  explicit EffectConnections(CEffectProcess& process) : m_process(process) {}
  EffectConnections(const EffectConnections&) = delete;
  EffectConnections& operator=(const EffectConnections&) = delete;

  std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* flag);
  // True for an aux index and for an empty place; never an error.
  std::int32_t IsOutputEnabled(std::int32_t index, std::uint8_t* flag);
  std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* flag);
  std::int32_t ConnectInput(std::int32_t index, std::intptr_t connection);   // -7100 when taken
  std::int32_t ConnectOutput(std::int32_t index, std::intptr_t connection);  // -7101 when taken
  std::int32_t DisconnectInput(std::int32_t index);                          // -7107 when empty
  std::int32_t DisconnectOutput(std::int32_t index);

  // By 0-based place; 0 outside 0..47.
  std::intptr_t GetInputConnection(std::int32_t place) const;
  std::intptr_t GetOutputConnection(std::int32_t place) const;
  std::intptr_t* Inputs() { return m_inputs; }
  std::intptr_t* Outputs() { return m_outputs; }

 private:
  std::int32_t IsSet(std::int32_t index, std::uint8_t* flag, const std::intptr_t* values) const;
  std::int32_t Connect(std::int32_t index, std::intptr_t connection, std::intptr_t* values, std::int32_t taken);
  std::int32_t Clear(std::int32_t index, std::intptr_t* values);

  CEffectProcess& m_process;
  std::intptr_t m_inputs[kMaxConnections] = {};
  std::intptr_t m_outputs[kMaxConnections] = {};
};
