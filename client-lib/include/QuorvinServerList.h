#pragma once
// The units found on the local network, in the order they were first resolved. The
// first call of any of these creates the process's list and starts browsing for
// "_quorvin._tcp." in "local"; the list then lives until the process ends.
//
// Indexes and buffer lengths are 16-bit signed values; addresses are IPv4 in host
// byte order. An index outside the list leaves a buffer untouched and answers 0 or
// false.
#include <cstdint>

#include "QuorvinExport.h"

class QuorvinServerList {
 public:
  // Runs on the discovery thread after every change of the list.
  using ListChangedCallback = void (*)();

  QUORVIN_EXPORT static std::uint32_t GetNumberOfServers();
  // Copies like strncpy: at most length characters, no terminating NUL when the name
  // fills them, NULs after a shorter one.
  QUORVIN_EXPORT static void GetServerName(std::int16_t index, char* buffer, std::int16_t length);
  QUORVIN_EXPORT static void GetDomainName(std::int16_t index, char* buffer, std::int16_t length);
  QUORVIN_EXPORT static std::uint32_t GetServerIP(std::int16_t index);
  QUORVIN_EXPORT static bool Resolved(std::int16_t index);
  // Replaces any earlier callback; null removes it.
  QUORVIN_EXPORT static void SetListChangedCallback(ListChangedCallback callback);
  // Stops browsing; the list keeps the entries it has. Returns at once (a host calls
  // it with its last instance): a refresh under way ends on the discovery thread.
  // Does nothing while the streaming client has instances registered (one may have
  // come on another thread since the last left), and the next instance to register
  // browses again, so units switched on meanwhile are found.
  QUORVIN_EXPORT static void StopRendezvous();
};
