#pragma once
// Moves the sample count of host connection records from one side to the other: the first
// source's count (0 when it is not set) is added to the accumulator and to every set
// target, then every set source's count is cleared. Connection values are pointers to
// SConnectionRecord, 0 for none.
#include <cstdint>

void MoveConnectionCounters(const std::intptr_t* sources, const std::intptr_t* targets, std::int32_t* accumulator,
                            std::int32_t sourceCount, std::int32_t targetCount);
