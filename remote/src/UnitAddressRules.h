#pragma once
// The address a unit is reached at. Addresses no unit can have (unspecified, multicast,
// broadcast) are refused, whether discovery reports them or a person types them; a typed
// name is resolved once, so that every call of one action goes to the same unit, whatever
// the name resolves to meanwhile.
#include <wx/string.h>

#include <cstdint>
#include <utility>

namespace pelremote {

// Whether a unit can have this IPv4 address (host byte order).
bool IsUnitAddress(std::uint32_t address);

// The dotted address typed text names (a dotted address, optionally with ":<display digit>",
// kept, or a host name, resolved now); empty when it names none a unit can have.
wxString TypedUnitAddress(const wxString& typed);

// Typed text split into what comes before a ":<display digit>" at its end, and that
// suffix (empty when there is none).
std::pair<wxString, wxString> SplitDisplay(const wxString& typed);

// Whether typed text is a dotted IPv4 address, optionally with ":<display digit>".
bool IsTypedDottedAddress(const wxString& typed);

// Whether typed text is a dotted address (optionally with ":<display digit>") that no unit
// can have: the person is told so, not that the unit is missing.
bool IsRefusedDottedAddress(const wxString& typed);

// Whether a unit's announced name reads as a dotted address other than its own address
// `ip`: anyone on the network may announce such a name, which never stands for the address
// it reads as.
bool NameClaimsAnotherAddress(const wxString& name, const wxString& ip);

}  // namespace pelremote
