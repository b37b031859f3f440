#pragma once
// The DNS-SD driver choice and the scripted network that tests announce services on.
#include <cstdint>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {
namespace dnssd {

enum class Driver { kAvahi, kScripted };

// Takes effect at the next DNSServicesInitialize and DNSRegistrationCreate.
void UseDriver(Driver driver);
Driver CurrentDriver();
// Also makes `driver` the one win::testing::ResetAll returns to. A process starts with
// Avahi; the test main calls this with kScripted before the first case, so that no test
// browses a real network unless it asks for the daemon.
void UseDriverFromStart(Driver driver);

// The scripted network: one per process, shared by every browse and registration
// made with the scripted driver. A search sees every service present when it starts,
// then each announcement and withdrawal in order.
namespace script {

// Adds or re-addresses a service; browsers get a resolved event.
void Announce(const char* name, std::uint32_t hostOrderIPv4, const char* type = "_quorvin._tcp",
              const char* domain = "local");
// Removes it; browsers get a removed event even when it was not present, as a
// network may report a removal it never announced.
void Withdraw(const char* name, const char* type = "_quorvin._tcp", const char* domain = "local");
// Waits until every event announced so far has been handed to the callbacks and the
// last callback has returned. False when the deadline passes first.
bool WaitUntilDelivered(std::uint32_t timeoutMs);

}  // namespace script
}  // namespace dnssd
}  // namespace win
