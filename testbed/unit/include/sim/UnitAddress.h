#pragma once
// Unit addresses: IPv4 text and values, and picking a free loopback address so
// that units of tests running side by side never meet on one address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simunit {

// Dotted-quad text to a host-order value; none when the text is not one.
std::optional<std::uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(std::uint32_t address);

// A loopback address (127/8, never 127.0.0.1 nor anything in 127.0.x.x, which
// tests pick by hand) derived from `seed`, whose unit ports are free: the first
// candidate comes from a hash of the seed, then the following addresses are tried
// in turn, each verified by binding. Empty, with the reason, when none is found.
std::string PickUnitAddress(std::string_view seed, std::string* why = nullptr);

}  // namespace simunit
