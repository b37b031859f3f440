#pragma once
// Start-up state of the test hooks kept in other files, for win::testing::ResetAll.

namespace win::detail {

// The DNS-SD driver the process started with (win::dnssd::UseDriverFromStart).
void ResetDnssdDriver();
// The system version GetVersionEx reports by default.
void ResetReportedVersion();
// GetLogicalDriveStrings answers again.
void ResetVolumeHooks();
// The computer name back to the host's.
void ResetComputerName();
// No service on the scripted network: what an earlier test announced is gone.
void ResetScriptedNetwork();
// New passwords hashed at the library's default cost again.
void ResetPasswordHashCost();

}  // namespace win::detail

namespace win::headless {

// No cursor set, display count 0.
void ResetCursors();

}  // namespace win::headless
