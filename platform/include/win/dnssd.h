#pragma once
// DNS service discovery in the shape of the classic DNS Services calls: browse for a
// service type and get every instance resolved to an IPv4 address, and advertise a
// service of one's own.
//
// Two drivers: Avahi (the system's daemon over D-Bus), which every program uses, and a
// scripted one for tests, where a test announces and withdraws services itself; only a
// test program switches (win/testing/dnssd.h), never the environment.
//
// Events reach the browser's callback on the layer's own worker thread, one at a time.
// Texts in an event live only for the callback; names are data and may hold any byte
// but NUL.
#include <cstddef>
#include <cstdint>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

using DNSStatus = std::int32_t;
using DNSFlags = std::uint32_t;
using DNSBrowserFlags = std::uint32_t;

inline constexpr DNSStatus kDNSNoErr = 0;
inline constexpr DNSStatus kDNSUnknownErr = -65537;
inline constexpr DNSStatus kDNSNoMemoryErr = -65539;
inline constexpr DNSStatus kDNSBadParamErr = -65540;
inline constexpr DNSStatus kDNSBadReferenceErr = -65541;
inline constexpr DNSStatus kDNSBadStateErr = -65542;
inline constexpr DNSStatus kDNSUnsupportedErr = -65544;
inline constexpr DNSStatus kDNSNotInitializedErr = -65545;
inline constexpr DNSStatus kDNSNameConflictErr = -65548;
inline constexpr DNSStatus kDNSServiceNotRunningErr = -65563;

// DNSServicesInitialize: also advertise this host. The system does that already; the
// flag is accepted and has no effect.
inline constexpr DNSFlags kDNSFlagAdvertise = 1;
// DNSBrowserStartServiceSearch: resolve every instance found. The only mode offered.
inline constexpr DNSBrowserFlags kDNSBrowserFlagAutoResolve = 2;

enum DNSBrowserEventType : std::uint32_t {
  // The last instance of a name has gone from every interface.
  kDNSBrowserEventTypeRemoveService = 21,
  // An instance resolved, or resolved to another address.
  kDNSBrowserEventTypeResolved = 30,
};

struct DNSBrowserEvent {
  DNSBrowserEventType type;
  const char* name;         // service instance name
  const char* serviceType;  // e.g. "_quorvin._tcp"
  const char* domain;       // e.g. "local"
  // Resolved events: the IPv4 address as the network carries it (network byte order,
  // the first octet in the lowest byte). 0 in other events.
  std::uint32_t ipv4;
};

struct DNSBrowser;
using DNSBrowserRef = DNSBrowser*;

using DNSBrowserCallBack = void (*)(void* context, DNSBrowserRef browser, DNSStatus status,
                                    const DNSBrowserEvent* event);

// Starts the layer with the current driver: connects and starts the worker thread.
// A second call while started does nothing. Non-zero when the driver cannot start
// (for Avahi: no daemon reachable).
DNSStatus DNSServicesInitialize(DNSFlags flags, std::size_t cacheSize);

// Ends every search, joins the worker thread (waiting for a callback that is running)
// and frees every browser. Called from inside a callback it does nothing: the worker
// cannot join itself. Never call it while holding a lock that a callback takes.
void DNSServicesFinalize();

DNSStatus DNSBrowserCreate(DNSBrowserFlags flags, DNSBrowserCallBack callback, void* context,
                           DNSBrowserRef* outBrowser);

// Browses for type in domain; a trailing dot on either is accepted. One search per
// browser.
DNSStatus DNSBrowserStartServiceSearch(DNSBrowserRef browser, DNSBrowserFlags flags, const char* type,
                                       const char* domain);

// Advertising: name.type.domain on port, resolving to hostOrderIPv4 (an address record
// of its own is published for it). Independent of DNSServicesInitialize. Releasing
// withdraws the service, so browsers see it removed.
struct DNSRegistration;
using DNSRegistrationRef = DNSRegistration*;

DNSStatus DNSRegistrationCreate(const char* name, const char* type, const char* domain, std::uint16_t port,
                                std::uint32_t hostOrderIPv4, DNSRegistrationRef* outRegistration);
void DNSRegistrationRelease(DNSRegistrationRef registration);

}  // namespace win
