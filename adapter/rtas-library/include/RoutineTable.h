#pragma once
// The host's door: the routine of each selector, handed out by _PI_GetRoutineDescriptor.
#include <cstdint>

#include "host_abi.h"

inline constexpr std::uint32_t kRoutineTableSize = 168;

// Stores null through `routine` first; for a selector with a routine stores it and answers
// 0, for any other answers -9007. Needs no group.
std::int32_t GetRoutineDescriptor(std::uint32_t selector, PIRoutine* routine);

// The export, under its exact name.
extern "C" __attribute__((visibility("default"))) std::int32_t PI_GetRoutineDescriptor(
    std::uint32_t selector, PIRoutine* routine) __asm__("_PI_GetRoutineDescriptor");
