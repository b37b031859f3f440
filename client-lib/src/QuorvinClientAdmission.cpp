// Which unit blocks' audio goes out where: a block the unit's link cannot carry in time
// is shed (LinkPace), and where a unit has several sockets, each socket's send queue
// bounds what waits in it (SendRoom), a block going out on all of them or on none. Either
// way a link slower than the stream costs every instance on the unit the same blocks.
#include "QuorvinClientObject.h"

namespace QuorvinClient {

namespace {

// A render's waits pace it to its link: for this long after one, nothing is shed.
constexpr std::chrono::seconds kRenderPaces{2};

}  // namespace

QUORVIN_AUDIO_PATH bool QuorvinClient::AdmitUnitBlock(const Roster& roster, const RosterUnit& entry,
                                                      std::uint32_t sequence, std::int64_t cost) {
  bool fits = true;
  const std::uint32_t now = Counter();
  for (std::size_t i = 0; i < entry.socketCount; ++i) {
    fits = roster.rooms[entry.firstSocket + i]->Admit(cost, sequence, now) && fits;
  }
  if (fits) return true;
  for (std::size_t i = 0; i < entry.socketCount; ++i) roster.rooms[entry.firstSocket + i]->Refuse(sequence);
  return false;
}

QUORVIN_AUDIO_PATH bool QuorvinClient::PaceAdmits(const RosterUnit& entry, std::uint32_t block) {
  LinkPace& pace = *entry.pace;
  if (pace.Decided(block)) return pace.Admitted(block);
  const bool rendering = std::chrono::steady_clock::now() - lastReplyWait_ < kRenderPaces;
  if (pace.Admit(block, rendering)) return true;
  NoteShedBlock(entry);
  return false;
}

void QuorvinClient::NoteShedBlock(const RosterUnit& entry) {
  const std::uint64_t shed = shedBlocks_.fetch_add(1, std::memory_order_relaxed) + 1;
  dropouts_.store(true, std::memory_order_relaxed);
  const auto now = std::chrono::steady_clock::now();
  if (shed > 1 && now - lastShedLog_ < kDropLogInterval) return;
  lastShedLog_ = now;
  const std::uint32_t unit = entry.unit;
  const auto queue = std::chrono::duration_cast<std::chrono::microseconds>(entry.pace->Queue()).count();
  PrettyDebugMessageQueued("QuorvinClient", "QuorvinClient::PaceAdmits", __LINE__,
                           "shedding blocks to unit %u.%u.%u.%u: its replies stand %lld us behind its fastest; %d "
                           "%% of its blocks go (%llu shed so far)\n",
                           unit >> 24, (unit >> 16) & 0xffu, (unit >> 8) & 0xffu, unit & 0xffu,
                           static_cast<long long>(queue), static_cast<int>(entry.pace->Share() * 100.0),
                           static_cast<unsigned long long>(shed));
}

QUORVIN_AUDIO_PATH void QuorvinClient::NoteReplyArrival(const Roster& roster, std::uint32_t sender, std::uint32_t block,
                                                        int index, ArrivalClock& clock) {
  const RosterUnit* entry = UnitFor(roster, sender);
  if (!entry) return;
  std::chrono::steady_clock::time_point arrived;
  if (!clock.ArrivalOf(receiveMessages_[index].msg_hdr, arrived)) return;
  entry->pace->NoteReply(block, arrived, Counter());
}

}  // namespace QuorvinClient
