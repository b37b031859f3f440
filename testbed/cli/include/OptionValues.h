#pragma once
// The texts the testbed programs' options take: whole numbers in a range, finite decimal
// numbers and a unit's IPv4 address, each the whole text or refused.
#include <cstdint>
#include <string>

namespace testbedcli {

bool WholeNumber(const std::string& text, long lowest, long highest, long& out);
bool FiniteNumber(const std::string& text, double& out);
// Not "this network", multicast, reserved nor broadcast: one host's address, host order.
bool UnicastAddress(const std::string& text, std::uint32_t& out);

}  // namespace testbedcli
