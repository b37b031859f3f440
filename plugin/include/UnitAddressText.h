#pragma once
// Unit addresses typed by the user.
#include <cstdint>

// Parses a dotted IPv4 address in the forms the system's address parser takes
// ("a.b.c.d", "a.b.c", "a.b", "a", each part decimal, octal or hex); the result is in
// host order. False, leaving *address alone, for anything else, and for the broadcast
// address and multicast groups: a unit is one machine, and streams must never reach
// every machine of a network.
bool ParseUnitAddress(const char* text, std::uint32_t* address);
