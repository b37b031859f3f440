#pragma once
// Scripted misbehaviour of the unit on the wire.

#include <cstdint>
#include <optional>

namespace simunit {

enum class FaultKind {
  Drop,         // the reply is not sent
  Duplicate,    // the reply is sent twice
  Reorder,      // the reply is sent right after the next reply
  Delay,        // the reply is sent after the answers to request n + amount (at least 1)
  WrongFrames,  // the reply carries `amount` frames instead of the request's
  Truncate,     // the last `amount` bytes (at least 1) of the reply are cut off
  OverClaim,    // the frames field claims `amount` more frames (at least 1) than the samples sent
  OneByte,      // a 1-byte datagram goes out just before the reply
  Error,        // an ERRR with code `amount` is sent for the request
  Stall,        // `amount` requests (this one included) go unanswered; 0: until released
  Renumber,     // the reply's sequence is the request's plus `amount`, modulo 2^32 (a flipped bit)
  Rechannel,    // the reply's channel is its own plus `amount`, modulo 2^16 (a flipped bit)
  Sample,       // the reply's first sample is `value` (NaN, an infinity, 1e30)
  ForgedPort,   // a copy with other audio goes first, from the unit's address but another port
};

// Reply faults match each AUDI answer by the request's sequence and the channel;
// Error and Stall match the request itself, by sequence.
struct FaultRule {
  FaultKind kind = FaultKind::Drop;
  std::optional<std::uint32_t> sequence{};  // any sequence when empty
  std::optional<unsigned> channel{};        // any channel when empty
  std::uint32_t every = 1;                  // fires on every Nth match
  double probability = 1.0;                 // chance that a due match fires, from the unit's seed
  std::optional<std::uint32_t> times{};     // fires at most this often
  int amount = 0;
  bool errorBeforeAudio = false;  // Error: sent ahead of the replies instead of after them
  float value = 0.0f;             // Sample: what the first sample becomes
};

}  // namespace simunit
