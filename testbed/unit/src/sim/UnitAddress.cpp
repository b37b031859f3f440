/*
 * Turns a seed text into a loopback address where the streaming port can be bound. PickUnitAddress
 * hashes the seed to a starting index, then walks consecutive candidates and test-binds a UDP
 * socket on each until one succeeds. The numeric addresses here are in host byte order with the
 * first octet in the top byte; only the text forms leave that convention.
 */
#include "sim/UnitAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include "sim/UdpSocket.h"
#include "sim/UnitConfig.h"

namespace simunit {
namespace {

constexpr int kCandidates = 4096;

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Spreads an index over 127.1.0.1 to 127.254.255.254, skipping host bytes 0 and 255.
std::uint32_t CandidateAddress(std::uint64_t index) {
  constexpr std::uint64_t kHosts = 254;
  constexpr std::uint64_t kMiddles = 256;
  constexpr std::uint64_t kSeconds = 254;
  index %= kHosts * kMiddles * kSeconds;
  const std::uint32_t host = static_cast<std::uint32_t>(index % kHosts) + 1;
  const std::uint32_t middle = static_cast<std::uint32_t>(index / kHosts % kMiddles);
  const std::uint32_t second = static_cast<std::uint32_t>(index / (kHosts * kMiddles)) + 1;
  return (127u << 24) | (second << 16) | (middle << 8) | host;
}

}  // namespace

std::optional<std::uint32_t> ParseIPv4(std::string_view text) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  in_addr parsed{};
  if (::inet_pton(AF_INET, copy.c_str(), &parsed) != 1) return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::string FormatIPv4(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
         std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

std::string PickUnitAddress(std::string_view seed, std::string* why) {
  const std::uint64_t start = Fnv1a(seed);
  for (int i = 0; i < kCandidates; ++i) {
    const std::uint32_t address = CandidateAddress(start + static_cast<std::uint64_t>(i));
    UdpSocket probe;
    const int error = probe.Bind(address, kStreamingPort);
    if (error == 0) return FormatIPv4(address);
    // Only a taken port moves the search on; any other error ends it at once with its reason.
    if (error != EADDRINUSE) {
      if (why) *why = "cannot bind " + FormatIPv4(address) + ": " + std::strerror(error);
      return {};
    }
  }
  if (why) *why = "no free unit address among " + std::to_string(kCandidates) + " candidates";
  return {};
}

}  // namespace simunit
