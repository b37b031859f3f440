/*
 * Reads IPv4 text into a host-order number, refusing broadcast and multicast addresses and leaving
 * the output untouched on failure.
 */
#include "UnitAddressText.h"

#include <arpa/inet.h>

namespace {

constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;
constexpr std::uint32_t kMulticastMask = 0xF0000000u;
constexpr std::uint32_t kMulticast = 0xE0000000u;

}  // namespace

bool ParseUnitAddress(const char* text, std::uint32_t* address) {
  in_addr parsed{};
  // inet_aton also takes short forms: "10.1" becomes 10.0.0.1.
  if (!text || !address || inet_aton(text, &parsed) == 0) return false;
  const std::uint32_t value = ntohl(parsed.s_addr);
  if (value == kBroadcast || (value & kMulticastMask) == kMulticast) return false;
  *address = value;
  return true;
}
