// The streaming client's sockets: per unit in use, as many as the replies that arrive
// within the latency need under the system's limit, the first sized for a block of
// its instances' datagrams too.
#include <algorithm>
#include <sys/socket.h>

#include "DebugMessage.h"
#include "QuorvinClientObject.h"
#include "QuorvinInstance.h"

namespace QuorvinClient {

namespace {

// Besides its bytes, the kernel charges each queued datagram for its bookkeeping and
// for the rounding of its memory: measured on loopback, a datagram of n bytes costs
// about 2n + 400 of a buffer that Linux makes twice the size asked for. Asking for
// n + 1024 bytes per datagram leaves room for it.
constexpr std::size_t kBookkeepingBytes = 1024;
// The unit's error replies of one block.
constexpr std::size_t kErrorReplyBytes = 4 * (sizeof(ErrorPacket) + kBookkeepingBytes);

std::size_t ReplyBytes(int frames) {
  return AudioPacketBytes(static_cast<std::size_t>(std::max(frames, 0))) + kBookkeepingBytes;
}

// The host blocks of replies that arrive within the latency (in unit blocks), so
// that a unit or a machine that stalls for less than that and then sends them in one
// burst loses none; two at least, so that a drain late on a busy machine loses none.
std::size_t HeldBlocks(unsigned latency, std::size_t span) {
  const std::size_t unitBlocks = std::max<std::size_t>(span, 1);
  return std::max<std::size_t>((latency + unitBlocks - 1) / unitBlocks, 2);
}

int AsBufferSize(std::size_t bytes) {
  return static_cast<int>(std::clamp<std::size_t>(bytes, QuorvinClient::kSocketBufferBytes, 0x7fffffff / 2));
}

}  // namespace

void QuorvinClient::InstanceChanged(const QuorvinInstance* instance) {
  std::lock_guard guard(mutex_);
  if (Destroyed() || std::find(instances_.begin(), instances_.end(), instance) == instances_.end()) return;
  PrepareUnitSockets();
}

void QuorvinClient::PrepareUnitSockets() {
  unitBytes_.clear();
  for (const QuorvinInstance* instance : instances_) {
    const std::uint32_t unit = instance->getUnitAddress();
    if (unit == 0) continue;
    auto found = std::find_if(unitBytes_.begin(), unitBytes_.end(), [unit](const auto& e) { return e.unit == unit; });
    if (found == unitBytes_.end()) found = unitBytes_.insert(unitBytes_.end(), UnitBytes{unit, 0, 0, 0, 0, 0});
    // One reply per unit block of its host block; its audio goes out in datagrams as
    // large as those.
    const UnitBlocks blocks = UnitBlocksOf(instance->getBufferFrames());
    const std::size_t span = static_cast<std::size_t>(std::max(blocks.span, 0));
    const std::size_t datagram = AudioPacketBytes(static_cast<std::size_t>(std::max(blocks.frames, 0)));
    found->replies += span;
    found->span = std::max(found->span, span);
    found->replyBytes = std::max(found->replyBytes, ReplyBytes(blocks.frames));
    found->send += span * static_cast<std::size_t>(SendRoom::CostOf(datagram));
  }
  // Replies still on their way from a unit that nobody streams to any more are lost
  // with its sockets; no instance would play them.
  for (UnitSockets& s : unitSockets_) {
    if (std::none_of(unitBytes_.begin(), unitBytes_.end(), [&s](const auto& e) { return e.unit == s.unit; })) {
      for (auto& socket : s.sockets) retiredSockets_.push_back(std::move(socket));
      s.sockets.clear();
    }
  }
  std::erase_if(unitSockets_, [](const UnitSockets& s) { return s.sockets.empty(); });
  for (UnitBytes& bytes : unitBytes_) {
    auto found = std::find_if(unitSockets_.begin(), unitSockets_.end(),
                              [target = bytes.unit](const UnitSockets& s) { return s.unit == target; });
    if (found == unitSockets_.end()) {
      UnitSockets made;
      made.unit = bytes.unit;
      made.sockets.push_back(MakeUnitSocket());
      found = unitSockets_.insert(unitSockets_.end(), std::move(made));
    }
    // Linux doubles what is asked for; the requests' room comes on top.
    GrowSendBuffer(*found, (bytes.send + static_cast<std::size_t>(SendRoom::kRequestReserve) + 1) / 2);
    PrepareReplySockets(*found, bytes);
  }
  for (QuorvinInstance* instance : instances_) {
    const std::uint32_t unit = instance->getUnitAddress();
    const auto found =
        std::find_if(unitBytes_.begin(), unitBytes_.end(), [unit](const auto& e) { return e.unit == unit; });
    instance->setReceiveBufferShortfall(unit == 0 || found == unitBytes_.end() ? 0 : found->needed);
  }
  PublishRoster();
}

void QuorvinClient::PrepareReplySockets(UnitSockets& sockets, UnitBytes& bytes) {
  // One socket would hold one host block of replies with this much.
  const std::size_t whole = kErrorReplyBytes + bytes.replies * bytes.replyBytes;
  const std::size_t held = HeldBlocks(latency_.load(std::memory_order_relaxed), bytes.span);
  // Buffers never shrink; one the system granted less than asked is asked again, as
  // its limit may have been raised since.
  sockets.receiveBytes = std::max(sockets.receiveBytes, AsBufferSize(held * whole));
  for (auto& socket : sockets.sockets) {
    if (socket->IsValid() && socket->ReceiveBufferSize() / 2 < sockets.receiveBytes) {
      socket->SetReceiveBufferSize(sockets.receiveBytes);
    }
  }
  // Linux grants twice what it was asked for, up to twice net.core.rmem_max; 0 when it
  // cannot be read, as for a socket the system would not make.
  const std::size_t granted = static_cast<std::size_t>(sockets.sockets.front()->ReceiveBufferSize() / 2);
  // The replies of a host block one socket takes while it holds `blocks` host blocks.
  const auto perSocket = [&](std::size_t blocks) {
    if (granted == 0 || bytes.replyBytes == 0) return std::max<std::size_t>(bytes.replies, 1);
    const std::size_t block = granted / blocks;
    const std::size_t fits = block > kErrorReplyBytes ? (block - kErrorReplyBytes) / bytes.replyBytes : 0;
    return std::min(fits, std::max<std::size_t>(bytes.replies, 1));
  };
  const auto socketsFor = [&](std::size_t per) { return per > 0 ? (bytes.replies + per - 1) / per : bytes.replies; };
  // The latency's worth where the most sockets can hold it, else as many blocks as they
  // can: a burst of replies shorter than that waits in them until the next drain.
  std::size_t blocks = held;
  while (blocks > 1 && (perSocket(blocks) == 0 || socketsFor(perSocket(blocks)) > kMostUnitSockets)) --blocks;
  const std::size_t per = perSocket(blocks);
  std::size_t count = std::max<std::size_t>(socketsFor(per), 1);
  const bool fits = per > 0 && count <= kMostUnitSockets;
  count = std::min(count, kMostUnitSockets);
  while (sockets.sockets.size() < count) {
    sockets.sockets.push_back(MakeUnitSocket());
    if (sockets.sockets.back()->IsValid()) sockets.sockets.back()->SetReceiveBufferSize(sockets.receiveBytes);
  }
  sockets.repliesPerSocket = static_cast<int>(std::clamp<std::size_t>(per, 1, 0x7fffffff));
  if (count > 1 && !spreadLogged_) {
    spreadLogged_ = true;
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                       "a unit's replies of %zu blocks need a receive buffer of %zu bytes, the system grants %zu "
                       "(net.core.rmem_max); they come back to %zu sockets\n",
                       held, held * whole, granted, count);
  }
  if (fits) return;
  // What each of the most sockets must hold.
  const std::size_t share = (bytes.replies + kMostUnitSockets - 1) / kMostUnitSockets;
  bytes.needed = static_cast<std::uint32_t>(kErrorReplyBytes + share * bytes.replyBytes);
  if (!shortBufferLogged_) {
    shortBufferLogged_ = true;
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                       "a unit's replies need a receive buffer of %u bytes on each of %zu sockets, the system grants "
                       "%zu; replies will be lost until net.core.rmem_max is at least %u\n",
                       bytes.needed, count, granted, bytes.needed);
  }
}

std::unique_ptr<Client> QuorvinClient::MakeUnitSocket() {
  auto socket = std::make_unique<Client>(kStreamingPort, SOCK_DGRAM);
  if (!socket->IsValid()) return socket;
  // Only the first sends more than requests; its buffer grows with the block.
  socket->SetSendBufferSize(kSocketBufferBytes);
  return socket;
}

// The audio thread's sends never wait: a block of a unit's datagrams that does not
// fit in the send queue loses its tail.
void QuorvinClient::GrowSendBuffer(UnitSockets& sockets, std::size_t bytes) {
  const int wanted = std::max(sockets.sendBytes, AsBufferSize(bytes));
  Client& first = *sockets.sockets.front();
  if (!first.IsValid() || first.SendBufferSize() / 2 >= wanted) return;
  first.SetSendBufferSize(wanted);
  sockets.sendBytes = wanted;
  // Linux grants twice what it was asked for, up to twice net.core.wmem_max.
  const int granted = first.SendBufferSize();
  if (granted / 2 < wanted && !shortSendBufferLogged_) {
    shortSendBufferLogged_ = true;
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                       "a unit's datagrams need a send buffer of %d bytes, the system grants %d; datagrams may be "
                       "dropped (net.core.wmem_max)\n",
                       wanted, granted / 2);
  }
}

QUORVIN_AUDIO_PATH const QuorvinClient::RosterUnit* QuorvinClient::UnitFor(const Roster& roster, std::uint32_t unit) {
  for (const RosterUnit& entry : roster.units) {
    if (entry.unit == unit) return &entry;
  }
  return nullptr;
}

QUORVIN_AUDIO_PATH Client* QuorvinClient::ShareSocket(const Roster& roster, std::size_t unitIndex,
                                                      std::uint32_t share) {
  if (unitIndex == kNoUnit) {
    firstSocketSent_ = true;
    return socket_.get();
  }
  const RosterUnit& entry = roster.units[unitIndex];
  return roster.sockets[entry.firstSocket + std::min<std::size_t>(share, entry.socketCount - 1)].second;
}

}  // namespace QuorvinClient
