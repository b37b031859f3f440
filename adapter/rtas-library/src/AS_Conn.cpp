/*
 * Answers connect, disconnect and query calls for inputs and outputs by passing the array and
 * count of the wanted direction to shared helpers, whose status goes back unchanged. The arrays
 * belong to the caller and only pointers to them are kept, so they must stay valid as long as this
 * object is used.
 */
#include "AS_Conn.h"

#include "ConnectionHelpers.h"

AS_Conn::AS_Conn(std::int32_t inputCount, std::int32_t outputCount, std::intptr_t* inputs, std::intptr_t* outputs)
    : m_inputCount(inputCount), m_outputCount(outputCount), m_inputs(inputs), m_outputs(outputs) {
  ClearConnections(m_inputs, m_outputs, m_inputCount, m_outputCount);
}

std::int32_t AS_Conn::IsInputConnected(std::int32_t index, std::uint8_t* connected) {
  return IsConnected(index, connected, m_inputs, m_inputCount);
}

std::int32_t AS_Conn::IsOutputConnected(std::int32_t index, std::uint8_t* connected) {
  return IsConnected(index, connected, m_outputs, m_outputCount);
}

std::int32_t AS_Conn::IsOutputFree(std::int32_t index, std::uint8_t* free) {
  return IsFree(index, free, m_outputs, m_outputCount);
}

std::int32_t AS_Conn::ConnectInput(std::int32_t index, std::intptr_t value) {
  return ConnectWithStatus(index, value, m_inputs, m_inputCount, host_error::kInputTaken);
}

std::int32_t AS_Conn::DisconnectInput(std::int32_t index) { return Disconnect(index, m_inputs, m_inputCount); }

std::int32_t AS_Conn::ConnectOutput(std::int32_t index, std::intptr_t value) {
  // The code handed to the helper tells the directions apart: -7101 here, -7100 for inputs.
  return ConnectWithStatus(index, value, m_outputs, m_outputCount, host_error::kOutputTaken);
}

std::int32_t AS_Conn::DisconnectOutput(std::int32_t index) { return Disconnect(index, m_outputs, m_outputCount); }

std::int32_t AS_Conn::GetNumInputs(std::int16_t* count) {
  // A null pointer is skipped and still answers 0.
  if (count) *count = static_cast<std::int16_t>(m_inputCount);
  return 0;
}

std::int32_t AS_Conn::GetNumOutputs(std::int16_t* count) {
  if (count) *count = static_cast<std::int16_t>(m_outputCount);
  return 0;
}
