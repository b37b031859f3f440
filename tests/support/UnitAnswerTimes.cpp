#include "UnitAnswerTimes.h"

#include <algorithm>
#include <string>

namespace e2e {

void UnitAnswerTimes::Note(std::uint32_t sequence) {
  {
    std::lock_guard lock(mutex_);
    sent_[sequence] = Clock::now();
  }
  noted_.notify_all();
}

bool UnitAnswerTimes::Await(std::uint32_t sequence, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return noted_.wait_for(lock, limit, [&] { return sent_.count(sequence) > 0; });
}

std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point> UnitAnswerTimes::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

LateAnswers AnswersBehindRealTime(const std::vector<simunit::ReceivedDatagram>& requests,
                                  const std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point>& answered,
                                  std::uint32_t latencyBlocks, std::chrono::duration<double, std::micro> period,
                                  std::uint32_t playedBlocks, std::uint32_t countedFrom) {
  LateAnswers late;
  if (requests.empty() || !requests.front().request) return late;
  const auto first = requests.front().arrived;
  const std::uint32_t firstBlock = requests.front().request->head.sequence;
  for (const simunit::ReceivedDatagram& request : requests) {
    if (!request.request || request.arrived == UnitAnswerTimes::Clock::time_point{}) continue;
    const std::uint32_t block = request.request->head.sequence - firstBlock;
    if (block < countedFrom || block + latencyBlocks >= playedBlocks) continue;
    const auto it = answered.find(request.request->head.sequence);
    if (it == answered.end()) {
      ++late.missing;
      continue;
    }
    const double over = std::chrono::duration<double, std::micro>(it->second - first).count() -
                        period.count() * (latencyBlocks + block - 0.1);
    if (over > 0.0) {
      ++late.count;
      late.worst = std::max(late.worst, std::chrono::microseconds(static_cast<long>(over)));
    }
  }
  return late;
}

std::map<std::uint32_t, std::chrono::microseconds> HostOwnTimes(
    const std::vector<simunit::ReceivedDatagram>& requests,
    const std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point>& answered, std::uint32_t latencyBlocks) {
  using TimePoint = UnitAnswerTimes::Clock::time_point;
  std::map<std::uint32_t, std::chrono::microseconds> own;
  if (requests.empty() || !requests.front().request) return own;
  const std::uint32_t firstBlock = requests.front().request->head.sequence;
  std::map<std::uint32_t, TimePoint> requested;
  for (const simunit::ReceivedDatagram& request : requests)
    if (request.request && request.arrived != TimePoint{})
      requested[request.request->head.sequence - firstBlock] = request.arrived;
  for (const auto& [block, at] : requested) {
    const auto next = requested.find(block + 1);
    if (next == requested.end()) continue;
    TimePoint played{};
    if (block >= latencyBlocks) {
      const auto reply = answered.find(firstBlock + block - latencyBlocks);
      if (reply != answered.end()) played = reply->second;
    }
    own[block] = std::chrono::duration_cast<std::chrono::microseconds>(next->second - std::max(at, played));
  }
  return own;
}

long RunsOfRealTimeCalls(const std::map<std::uint32_t, std::chrono::microseconds>& ownTimes,
                         std::chrono::duration<double, std::micro> period, std::uint32_t countedFrom) {
  // The plug-in's rule: four calls, each three quarters of their audio's time or more; a
  // little less here, for what the plug-in did before it waited.
  constexpr int kCalls = 4;
  constexpr double kShare = 0.7;
  long runs = 0;
  int calls = 0;
  std::uint32_t expected = 0;
  for (const auto& [block, own] : ownTimes) {
    if (block < countedFrom) continue;
    if (block != expected) calls = 0;
    expected = block + 1;
    calls = static_cast<double>(own.count()) >= kShare * period.count() ? calls + 1 : 0;
    if (calls == kCalls) ++runs;
  }
  return runs;
}

std::string RenderDisturbance(const std::vector<simunit::ReceivedDatagram>& requests,
                              const std::map<std::uint32_t, UnitAnswerTimes::Clock::time_point>& answered,
                              std::uint32_t latencyBlocks, std::chrono::duration<double, std::micro> block,
                              std::uint32_t renderBlocks, const std::string& host) {
  using Clock = UnitAnswerTimes::Clock;
  using Micros = std::chrono::microseconds;
  const auto period = [block](double periods) { return Micros(static_cast<long>(periods * block.count())); };
  const Micros latency = period(latencyBlocks);
  if (requests.empty()) return {};
  const Clock::time_point first = requests.front().arrived;
  const std::uint32_t firstBlock = requests.front().request->head.sequence;
  long unstamped = 0, unanswered = 0, unitLate = 0;
  Micros worstUnit{0};
  for (const simunit::ReceivedDatagram& request : requests) {
    const std::uint32_t index = request.request->head.sequence - firstBlock;
    // Answers played after the export's end may still be on their way.
    if (index + latencyBlocks >= renderBlocks) continue;
    const auto it = answered.find(request.request->head.sequence);
    if (request.arrived == Clock::time_point{}) {
      ++unstamped;
    } else if (it == answered.end()) {
      ++unanswered;
    } else {
      const auto unitOver = std::chrono::duration_cast<Micros>(it->second - request.arrived - latency - period(0.5));
      if (unitOver.count() > 0) {
        ++unitLate;
        worstUnit = std::max(worstUnit, unitOver);
      }
    }
  }
  const LateAnswers hostBehind = AnswersBehindRealTime(requests, answered, latencyBlocks, block, renderBlocks);
  // The host back within a period of real time by its own time, a period or so after a
  // call: to the plug-in, a host that does so plays in real time, back on its schedule
  // after a burst, and what it showed before is its reach, which the plug-in does not wait
  // within (a render a busy machine held up there loses blocks until it is far enough
  // ahead again). A call that waited for its reply ended once the reply was in, so
  // the host took the time from the later of the call's request and that reply to the next
  // request, less the little the call did before it waited (hence three quarters). The
  // first call, which starts the plug-in's stream, has nothing before it to be a burst.
  // Likewise four calls in a row that each took most of their audio's time by the host's
  // own: to the plug-in, a host that spends real time on its calls plays in real time,
  // whatever lead it keeps, and it does not wait until the host runs back to back again.
  const std::map<std::uint32_t, Micros> ownTimes = HostOwnTimes(requests, answered, latencyBlocks);
  std::map<std::uint32_t, Clock::time_point> requested;
  for (const simunit::ReceivedDatagram& request : requests)
    requested[request.request->head.sequence - firstBlock] = request.arrived;
  long hostHeld = 0;
  Micros worstHeld{0};
  for (const auto& [index, held] : ownTimes) {
    if (index == 0) continue;
    const bool nearRealTime = requested[index + 1] >= first + period(index) - period(0.5);
    if (held >= period(0.75) && nearRealTime) {
      ++hostHeld;
      worstHeld = std::max(worstHeld, held);
    }
  }
  const long realTimeRuns = RunsOfRealTimeCalls(ownTimes, block);
  std::string why;
  const auto add = [&why](long count, const std::string& what) {
    if (count > 0) why += (why.empty() ? "" : "; ") + std::to_string(count) + " " + what;
  };
  add(unstamped, "requests without the kernel's arrival stamp");
  add(unanswered, "requests unanswered");
  add(unitLate,
      "answers later than the latency after their request (the worst by " + std::to_string(worstUnit.count()) + " us)");
  add(hostBehind.count, "answers later than real-time play would have played them (the worst by " +
                            std::to_string(hostBehind.worst.count()) + " us)");
  add(hostHeld, "times " + host + " came back near real time after most of a period or more (the worst " +
                    std::to_string(worstHeld.count()) + " us)");
  add(realTimeRuns, "runs of four calls that each took most of their audio's time");
  return why;
}

}  // namespace e2e
