#pragma once
// When a simulated unit sent its answer to each request, and what that says of a host
// that renders ahead of real time: the plug-in waits for a reply only while the host is
// ahead of real time, so an export owes a reply only where it was (a busy machine holds a
// host up now and then, and its export then proves nothing).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/ReceivedDatagram.h"

namespace e2e {

class UnitAnswerTimes {
 public:
  using Clock = std::chrono::system_clock;

  // On the unit's thread, as it answers the request of block `sequence`.
  void Note(std::uint32_t sequence);
  // False when the unit has not answered `sequence` within `limit` (a safety net).
  bool Await(std::uint32_t sequence, std::chrono::milliseconds limit) const;
  std::map<std::uint32_t, Clock::time_point> Sent() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable noted_;
  std::map<std::uint32_t, Clock::time_point> sent_;
};

struct LateAnswers {
  long count = 0;  // sent late
  std::chrono::microseconds worst{0};
  long missing = 0;  // never sent
};

// The answers to `requests` (a host's blocks, in order, by the kernel's stamps) sent later
// than real-time play from the first of them would have played them: the latency after
// the block's time, less a tenth of a period for the way back. Blocks whose answers would
// play at or after `playedBlocks` (the end of what the host renders) are not counted, nor
// those before `countedFrom` (a pre-roll whose output the host discards), nor requests
// without the kernel's stamp.
LateAnswers AnswersBehindRealTime(const std::vector<simunit::ReceivedDatagram>& requests,
                                  const std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point>& answered,
                                  std::uint32_t latencyBlocks, std::chrono::duration<double, std::micro> period,
                                  std::uint32_t playedBlocks, std::uint32_t countedFrom = 0);

// The host's own time after each call, by block (from the first request given): from the
// call's request, or from the reply it played when that left the unit later (the call
// waited for it), to the next request. The plug-in does a little more before it waits;
// what it takes for the host's own time is at most this and that little. Calls without
// the kernel's stamps, or without a next call, have none.
std::map<std::uint32_t, std::chrono::microseconds> HostOwnTimes(
    const std::vector<simunit::ReceivedDatagram>& requests,
    const std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point>& answered, std::uint32_t latencyBlocks);

// Runs of four calls in a row, from block `countedFrom` on, that each took most of their
// audio's time by the host's own (HostOwnTimes): the plug-in takes a host that spends real
// time on its calls for one playing in real time, whatever lead it keeps, and does not
// wait for replies until the host runs back to back again.
long RunsOfRealTimeCalls(const std::map<std::uint32_t, std::chrono::microseconds>& ownTimes,
                         std::chrono::duration<double, std::micro> period, std::uint32_t countedFrom = 0);

// Why a render of `renderBlocks` blocks of `block` each by `host` proves nothing about the
// plug-in, or "" when its premises held: every request whose answer the render plays
// answered within the latency after it came (by the kernel's stamp; half a period more, well
// within what the plug-in waits), and before real-time play from the first request on would
// have played the answer (the latency after the block's time, a tenth of a period less for
// the way back), for the plug-in waits no longer than the host is ahead of real time; the
// host never back near real time after most of a period by its own time, nor spending real
// time on four calls in a row. Anything else is the machine holding up the unit or the
// host, unless the plug-in itself held the host back.
std::string RenderDisturbance(const std::vector<simunit::ReceivedDatagram>& requests,
                              const std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point>& answered,
                              std::uint32_t latencyBlocks, std::chrono::duration<double, std::micro> block,
                              std::uint32_t renderBlocks, const std::string& host);

}  // namespace e2e
