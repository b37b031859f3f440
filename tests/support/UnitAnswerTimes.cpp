#include "UnitAnswerTimes.h"

#include <algorithm>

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

}  // namespace e2e
