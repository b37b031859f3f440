/*
 * Turns what a person typed for a unit into a dotted IPv4 address, or an empty string when it
 * cannot be one. An optional display suffix is split off first; the rest is read as four decimal
 * parts, and only text that is not such a number is looked up as a name. Both ways pass the same
 * range check. Addresses are held in host byte order, and nothing is kept between calls.
 */
#include "UnitAddressRules.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <optional>
#include <utility>

namespace pelremote {

namespace {

wxString Dotted(std::uint32_t address) {
  return wxString::Format("%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                          address & 0xFF);
}

// Four decimal parts of at most three digits, each at most 255 (leading zeros are decimal).
std::optional<std::uint32_t> DottedValue(const wxString& text) {
  // The '\0' turns off wxSplit's escape character. "1..2.3" gives four parts, one of them empty
  // and refused below.
  const wxArrayString parts = wxSplit(text, '.', '\0');
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t address = 0;
  for (const wxString& part : parts) {
    if (part.empty() || part.length() > 3) return std::nullopt;
    unsigned value = 0;
    for (const wxUniChar c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      // Three digits reach 999 at most, so value cannot overflow before the range check.
      value = value * 10 + static_cast<unsigned>(c.GetValue() - '0');
    }
    if (value > 255) return std::nullopt;
    address = address << 8 | value;
  }
  return address;
}

std::optional<std::uint32_t> Resolved(const wxString& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.utf8_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  std::optional<std::uint32_t> address;
  // Takes the first address that passes IsUnitAddress and skips the others.
  for (const addrinfo* a = found; a && !address; a = a->ai_next) {
    const std::uint32_t value = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    if (IsUnitAddress(value)) address = value;
  }
  freeaddrinfo(found);
  return address;
}

}  // namespace

bool IsUnitAddress(std::uint32_t address) {
  const bool unspecified = address >> 24 == 0;  // 0.0.0.0/8: "this host on this network"
  const bool multicast = address >> 28 == 0xE;  // 224.0.0.0/4
  const bool broadcast = address == 0xFFFFFFFFu;
  return !unspecified && !multicast && !broadcast;
}

std::pair<wxString, wxString> SplitDisplay(const wxString& typed) {
  wxString text = typed;
  wxString display;
  if (text.length() >= 2 && text[text.length() - 2] == ':' && wxIsdigit(text.Last())) {
    display = text.Right(2);
    text.RemoveLast(2);
  }
  return {text, display};
}

bool IsTypedDottedAddress(const wxString& typed) { return DottedValue(SplitDisplay(typed).first).has_value(); }

bool IsRefusedDottedAddress(const wxString& typed) {
  const auto address = DottedValue(SplitDisplay(typed).first);
  return address && !IsUnitAddress(*address);
}

bool NameClaimsAnotherAddress(const wxString& name, const wxString& ip) {
  return IsTypedDottedAddress(name) && TypedUnitAddress(name) != ip;
}

wxString TypedUnitAddress(const wxString& typed) {
  const auto [text, display] = SplitDisplay(typed);
  if (const auto address = DottedValue(text)) return IsUnitAddress(*address) ? Dotted(*address) + display : wxString();
  // A suffix is accepted only after a dotted address; a name with one is refused without a lookup.
  if (!display.empty()) return wxString();
  const auto address = Resolved(text);
  return address ? Dotted(*address) : wxString();
}

}  // namespace pelremote
