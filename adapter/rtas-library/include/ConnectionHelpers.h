#pragma once
// The checked connection tables of the effect processes that talk to the host's audio
// engine: caller-owned arrays of connection values (pointers to host connection records,
// 0 for none) addressed by the host's 1-based connection index, and the host's port record.
// Main thread only.
#include <cstdint>

#include "host_abi.h"

// Both arrays set to 0; a count of 0 or less clears nothing of its array.
void ClearConnections(std::intptr_t* inputs, std::intptr_t* outputs, std::int32_t inputCount, std::int32_t outputCount);
// -7106 outside 1..count; else `connected` tells whether the place holds a value.
std::int32_t IsConnected(std::int32_t index, std::uint8_t* connected, const std::intptr_t* values, std::int32_t count);
// `free` is 1 only for an empty place inside 1..count; answers 0.
std::int32_t IsFree(std::int32_t index, std::uint8_t* free, const std::intptr_t* values, std::int32_t count);
// -7106 outside 1..count; `takenStatus` when the place holds a value and `value` is
// non-zero; else stores `value` (0 empties the place) and answers 0.
std::int32_t ConnectWithStatus(std::int32_t index, std::intptr_t value, std::intptr_t* values, std::int32_t count,
                               std::int32_t takenStatus);
// -7106 outside 1..count; -7107 for an empty place; else empties it.
std::int32_t Disconnect(std::int32_t index, std::intptr_t* values, std::int32_t count);

// Fills the port's fields after the first one: 1, 2, 1 and a rate of 44100; answers 0.
std::int32_t GetPortInfo(SPortRecord* port);
// 0 when the port holds 1, 2, 1 and a non-zero rate, else -7104.
std::int32_t CheckPortInfo(const SPortRecord* port);

// Copies the source record's two settings into every target record that is set; nothing
// without a source.
std::int32_t CopyConnectionSettings(const SConnectionRecord* source, const std::intptr_t* targets, std::int32_t count);
