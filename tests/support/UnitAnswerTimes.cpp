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
                                  std::uint32_t playedBlocks) {
  LateAnswers late;
  if (requests.empty() || !requests.front().request) return late;
  const auto first = requests.front().arrived;
  const std::uint32_t firstBlock = requests.front().request->head.sequence;
  for (const simunit::ReceivedDatagram& request : requests) {
    if (!request.request || request.arrived == UnitAnswerTimes::Clock::time_point{}) continue;
    const std::uint32_t block = request.request->head.sequence - firstBlock;
    if (block + latencyBlocks >= playedBlocks) continue;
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

}  // namespace e2e
