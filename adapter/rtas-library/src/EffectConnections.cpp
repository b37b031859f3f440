/*
 * Keeps the input and output connections of one effect process in two arrays. Connection numbers
 * start at 1 and are stored at place number - 1. IsSet, Connect and Clear serve both arrays: a
 * number the process calls an auxiliary output channel is handled right here, and the rest goes to
 * the shared connection helpers with the array limit. Connecting or disconnecting the side input
 * is also reported to the process.
 */
#include "EffectConnections.h"

#include "CEffectProcess.h"
#include "ConnectionHelpers.h"

namespace {

bool IsConnectionNumber(std::int32_t index) { return index >= 1 && index <= kMaxConnections; }

}  // namespace

std::int32_t EffectConnections::IsSet(std::int32_t index, std::uint8_t* flag, const std::intptr_t* values) const {
  // The auxiliary test goes by number alone, so it applies to the input array as well as the
  // output array.
  if (IsConnectionNumber(index) && m_process.IsAuxOutputChannel(index)) {
    if (flag) *flag = values[index - 1] != 0 ? 1 : 0;
    return 0;
  }
  return IsConnected(index, flag, values, kMaxConnections);
}

std::int32_t EffectConnections::Connect(std::int32_t index, std::intptr_t connection, std::intptr_t* values,
                                        std::int32_t taken) {
  // The range test has to come first: number 0 would otherwise write to values[-1].
  if (IsConnectionNumber(index) && m_process.IsAuxOutputChannel(index)) {
    // An auxiliary place is overwritten even when it already holds a connection, and the `taken`
    // code plays no part.
    values[index - 1] = connection;
    return 0;
  }
  return ConnectWithStatus(index, connection, values, kMaxConnections, taken);
}

std::int32_t EffectConnections::Clear(std::int32_t index, std::intptr_t* values) {
  if (IsConnectionNumber(index) && m_process.IsAuxOutputChannel(index)) {
    values[index - 1] = 0;
    return 0;
  }
  return Disconnect(index, values, kMaxConnections);
}

std::int32_t EffectConnections::IsInputConnected(std::int32_t index, std::uint8_t* flag) {
  return IsSet(index, flag, m_inputs);
}

std::int32_t EffectConnections::IsOutputConnected(std::int32_t index, std::uint8_t* flag) {
  return IsSet(index, flag, m_outputs);
}

std::int32_t EffectConnections::IsOutputEnabled(std::int32_t index, std::uint8_t* flag) {
  if (IsConnectionNumber(index) && m_process.IsAuxOutputChannel(index)) {
    // An auxiliary output counts as enabled whether or not it is connected; for other outputs
    // IsFree decides.
    if (flag) *flag = 1;
    return 0;
  }
  return IsFree(index, flag, m_outputs, kMaxConnections);
}

std::int32_t EffectConnections::ConnectInput(std::int32_t index, std::intptr_t connection) {
  // The flag is set before the store, and stays set when the store fails.
  const std::int32_t side = m_process.GetSideInputIndex();
  // A side index of zero or less matches nothing; without that test, index 0 could pass for the
  // side input.
  if (side > 0 && index == side) m_process.SideInputConnected();
  return Connect(index, connection, m_inputs, host_error::kInputTaken);
}

std::int32_t EffectConnections::ConnectOutput(std::int32_t index, std::intptr_t connection) {
  return Connect(index, connection, m_outputs, host_error::kOutputTaken);
}

std::int32_t EffectConnections::DisconnectInput(std::int32_t index) {
  const std::int32_t side = m_process.GetSideInputIndex();
  // The process is told before the place is cleared, whatever status Clear then returns.
  if (side > 0 && index == side) m_process.SideInputDisconnected();
  return Clear(index, m_inputs);
}

std::int32_t EffectConnections::DisconnectOutput(std::int32_t index) { return Clear(index, m_outputs); }

// The two getters take a place counted from 0, unlike the methods above: connection 1 is place 0.
// A place out of range reads as 0, the same as an empty one.
std::intptr_t EffectConnections::GetInputConnection(std::int32_t place) const {
  return place >= 0 && place < kMaxConnections ? m_inputs[place] : 0;
}

std::intptr_t EffectConnections::GetOutputConnection(std::int32_t place) const {
  return place >= 0 && place < kMaxConnections ? m_outputs[place] : 0;
}
