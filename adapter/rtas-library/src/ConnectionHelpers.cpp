/*
 * Works on arrays of connection values owned by the caller, in which 0 marks a free place and
 * indexes count from 1. The functions check the index, then read or change the place at index - 1,
 * and report problems as status codes. The port functions fill in and check a fixed description.
 */
#include "ConnectionHelpers.h"

namespace {

bool InRange(std::int32_t index, std::int32_t count) { return index >= 1 && index <= count; }

}  // namespace

void ClearConnections(std::intptr_t* inputs, std::intptr_t* outputs, std::int32_t inputCount,
                      std::int32_t outputCount) {
  for (std::int32_t i = 0; inputs && i < inputCount; ++i) inputs[i] = 0;
  for (std::int32_t i = 0; outputs && i < outputCount; ++i) outputs[i] = 0;
}

std::int32_t IsConnected(std::int32_t index, std::uint8_t* connected, const std::intptr_t* values, std::int32_t count) {
  if (!InRange(index, count)) return host_error::kBadConnection;
  if (connected) *connected = values[index - 1] != 0 ? 1 : 0;
  return 0;
}

// An index out of range is reported as not free with status 0, whereas IsConnected returns an
// error for it.
std::int32_t IsFree(std::int32_t index, std::uint8_t* free, const std::intptr_t* values, std::int32_t count) {
  if (free) *free = InRange(index, count) && values[index - 1] == 0 ? 1 : 0;
  return 0;
}

// A taken place refuses a new value but accepts 0: with 7 stored, 9 gives takenStatus and 0 clears
// the place.
std::int32_t ConnectWithStatus(std::int32_t index, std::intptr_t value, std::intptr_t* values, std::int32_t count,
                               std::int32_t takenStatus) {
  if (!InRange(index, count)) return host_error::kBadConnection;
  if (values[index - 1] != 0 && value != 0) return takenStatus;
  values[index - 1] = value;
  return 0;
}

std::int32_t Disconnect(std::int32_t index, std::intptr_t* values, std::int32_t count) {
  if (!InRange(index, count)) return host_error::kBadConnection;
  if (values[index - 1] == 0) return host_error::kNotConnected;
  values[index - 1] = 0;
  return 0;
}

std::int32_t GetPortInfo(SPortRecord* port) {
  if (!port) return 0;
  port->a = 1;
  port->b = 2;
  port->c = 1;
  port->sampleRate = 44100.0f;
  return 0;
}

// Expects the constants GetPortInfo writes, but takes any sample rate other than 0.
std::int32_t CheckPortInfo(const SPortRecord* port) {
  if (port && port->a == 1 && port->b == 2 && port->c == 1 && port->sampleRate != 0.0f) return 0;
  return host_error::kBadPortInfo;
}

// Copies only the two settings, so the sampleCount of each target keeps its value; empty places
// are skipped.
std::int32_t CopyConnectionSettings(const SConnectionRecord* source, const std::intptr_t* targets, std::int32_t count) {
  if (!source || !targets) return 0;
  for (std::int32_t i = 0; i < count; ++i) {
    auto* target = reinterpret_cast<SConnectionRecord*>(targets[i]);
    if (!target) continue;
    target->settingA = source->settingA;
    target->settingB = source->settingB;
  }
  return 0;
}
