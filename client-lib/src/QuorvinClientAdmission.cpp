// Which unit blocks' audio goes out where a unit has several sockets: each socket's send
// queue bounds what waits in it (SendRoom), and a block goes out on all of them or on
// none, so that a link slower than the stream costs every instance the same blocks.
#include "QuorvinClientObject.h"

namespace QuorvinClient {

QUORVIN_AUDIO_PATH bool QuorvinClient::AdmitUnitBlock(const Roster& roster, const RosterUnit& entry,
                                                      std::uint32_t sequence, std::int64_t cost) {
  bool fits = true;
  for (std::size_t i = 0; i < entry.socketCount; ++i) {
    fits = roster.rooms[entry.firstSocket + i]->Admit(cost, sequence) && fits;
  }
  if (fits) return true;
  for (std::size_t i = 0; i < entry.socketCount; ++i) roster.rooms[entry.firstSocket + i]->Refuse(sequence);
  return false;
}

}  // namespace QuorvinClient
