#pragma once
// What a unit has seen and done since it started.

#include <cstdint>

namespace simunit {

struct UnitCounters {
  // Received.
  std::uint64_t received = 0;
  std::uint64_t midi = 0;
  std::uint64_t audio = 0;
  std::uint64_t requests = 0;
  std::uint64_t undecodable = 0;
  // Requests handled.
  std::uint64_t answered = 0;
  std::uint64_t unanswered = 0;  // while stalled
  // Sent.
  std::uint64_t audioSent = 0;
  std::uint64_t errorsSent = 0;
  std::uint64_t junkSent = 0;
  std::uint64_t forgedSent = 0;  // from the unit's address, another port
  std::uint64_t sendFailures = 0;
  // Faults applied to replies.
  std::uint64_t dropped = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;
  std::uint64_t delayed = 0;
};

}  // namespace simunit
