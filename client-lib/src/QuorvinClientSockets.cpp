// The streaming client's sockets: per unit in use, as many as the replies that arrive
// within the latency need under the system's limit, the first sized for a block of
// its instances' datagrams too.
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

#include "DebugLogError.h"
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

// The host blocks of the unit's datagrams that may wait in its send queues: what
// SendRoom lets wait, rounded up to whole host blocks. Rounded down, a queue of a host
// block and a part held no more than the burst itself, and a burst's MIDI, or the tail of
// the last one still leaving, turned some of its audio away.
std::size_t QueuedBlocks(unsigned latency, std::size_t span) {
  const std::size_t unitBlocks = std::max<std::size_t>(span, 1);
  const auto halves = static_cast<std::size_t>(SendRoom::QueuedHalfBlocks(latency, unitBlocks));
  return std::max<std::size_t>((halves + 2 * unitBlocks - 1) / (2 * unitBlocks), 1);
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
    if (found == unitBytes_.end()) found = unitBytes_.insert(unitBytes_.end(), UnitBytes{unit});
    // One reply per unit block of its host block; its audio goes out in datagrams as
    // large as those.
    const UnitBlocks blocks = UnitBlocksOf(instance->getBufferFrames());
    const std::size_t span = static_cast<std::size_t>(std::max(blocks.span, 0));
    const std::size_t datagram = AudioPacketBytes(static_cast<std::size_t>(std::max(blocks.frames, 0)));
    found->replies += span;
    found->span = std::max(found->span, span);
    found->replyBytes = std::max(found->replyBytes, ReplyBytes(blocks.frames));
    found->datagramCost = std::max(found->datagramCost, static_cast<std::size_t>(SendRoom::CostOf(datagram)));
    found->send += span * static_cast<std::size_t>(SendRoom::CostOf(datagram));
  }
  // Replies still on their way from a unit that nobody streams to any more are lost
  // with its sockets; no instance would play them.
  for (UnitSockets& s : unitSockets_) {
    if (std::none_of(unitBytes_.begin(), unitBytes_.end(), [&s](const auto& e) { return e.unit == s.unit; })) {
      for (auto& socket : s.sockets) retiredSockets_.push_back(std::move(socket));
      s.sockets.clear();
    }
    // The roster in use still reaches it until the next is published.
    if (s.sockets.empty() && s.pace) retiredPaces_.push_back(std::move(s.pace));
  }
  std::erase_if(unitSockets_, [](const UnitSockets& s) { return s.sockets.empty(); });
  const unsigned latency = latency_.load(std::memory_order_relaxed);
  for (UnitBytes& bytes : unitBytes_) {
    auto found = std::find_if(unitSockets_.begin(), unitSockets_.end(),
                              [target = bytes.unit](const UnitSockets& s) { return s.unit == target; });
    if (found == unitSockets_.end()) {
      UnitSockets made;
      made.unit = bytes.unit;
      made.sockets.push_back(MakeUnitSocket(bytes.unit));
      found = unitSockets_.insert(unitSockets_.end(), std::move(made));
    }
    found->span = std::max<std::size_t>(bytes.span, 1);
    // Half the latency's worth of the unit's datagrams, a block at least, may wait to
    // leave; each socket asks for all of it, so that one socket takes them where the
    // system allows it. Linux doubles what is asked for; the requests' room comes on top.
    const std::size_t queued = bytes.send * QueuedBlocks(latency, bytes.span);
    GrowSendBuffers(*found, (queued + static_cast<std::size_t>(SendRoom::kRequestReserve) + 1) / 2);
    PrepareReplySockets(*found, bytes);
    SpreadChannels(*found);
  }
  for (QuorvinInstance* instance : instances_) {
    const std::uint32_t unit = instance->getUnitAddress();
    const auto found =
        std::find_if(unitBytes_.begin(), unitBytes_.end(), [unit](const auto& e) { return e.unit == unit; });
    const bool known = unit != 0 && found != unitBytes_.end();
    instance->setReceiveBufferShortfall(known ? found->needed : 0);
    instance->setSendBufferShortfall(known ? found->sendNeeded : 0);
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
  const std::size_t all = std::max<std::size_t>(bytes.replies, 1);
  // The replies of a host block one socket takes while it holds `blocks` host blocks.
  const auto receives = [&](std::size_t blocks) {
    if (granted == 0 || bytes.replyBytes == 0) return all;
    const std::size_t block = granted / blocks;
    return std::min(all, block > kErrorReplyBytes ? (block - kErrorReplyBytes) / bytes.replyBytes : 0);
  };
  // The datagrams of a host block one socket's send queue takes beside the requests'
  // reserve: each socket sends the audio of the channels whose replies it gets.
  const std::size_t sendGranted = static_cast<std::size_t>(std::max(sockets.sockets.front()->SendBufferSize(), 0));
  const std::size_t reserve = static_cast<std::size_t>(SendRoom::kRequestReserve);
  const std::size_t sends =
      sendGranted == 0 || bytes.datagramCost == 0
          ? all
          : std::min(all, sendGranted > reserve ? (sendGranted - reserve) / bytes.datagramCost : 0);
  const auto per = [&](std::size_t blocks) { return std::min(receives(blocks), sends); };
  const auto socketsFor = [&](std::size_t each) {
    return each > 0 ? (bytes.replies + each - 1) / each : bytes.replies;
  };
  // The latency's worth where the most sockets can hold it, else as many blocks as they
  // can: a burst of replies shorter than that waits in them until the next drain.
  std::size_t blocks = held;
  while (blocks > 1 && (per(blocks) == 0 || socketsFor(per(blocks)) > kMostUnitSockets)) --blocks;
  std::size_t each = per(blocks);
  // A channel's unit blocks keep to one socket, as its audio does.
  if (each >= bytes.span && bytes.span > 1) each -= each % bytes.span;
  std::size_t count = std::max<std::size_t>(socketsFor(each), 1);
  count = std::min(count, kMostUnitSockets);
  while (sockets.sockets.size() < count) {
    sockets.sockets.push_back(MakeUnitSocket(sockets.unit));
    Client& made = *sockets.sockets.back();
    if (!made.IsValid()) continue;
    made.SetReceiveBufferSize(sockets.receiveBytes);
    made.SetSendBufferSize(sockets.sendBytes);
  }
  sockets.repliesPerSocket = static_cast<int>(std::clamp<std::size_t>(each, 1, 0x7fffffff));
  if (count > 1 && !spreadLogged_) {
    spreadLogged_ = true;
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                       "a unit's replies of %zu blocks need a receive buffer of %zu bytes, the system grants %zu "
                       "(net.core.rmem_max), and a block of its datagrams a send buffer of %zu, the system grants "
                       "%zu (net.core.wmem_max); they go through %zu sockets\n",
                       held, held * whole, granted, (bytes.send + reserve + 1) / 2, sendGranted / 2, count);
  }
  NoteShortfalls(bytes, granted, sendGranted, count, receives(1), sends);
}

void QuorvinClient::NoteShortfalls(UnitBytes& bytes, std::size_t granted, std::size_t sendGranted, std::size_t count,
                                   std::size_t receives, std::size_t sends) {
  const auto fits = [&](std::size_t each) { return each > 0 && (bytes.replies + each - 1) / each <= kMostUnitSockets; };
  // What each of the most sockets must hold of a host block.
  const std::size_t share = (bytes.replies + kMostUnitSockets - 1) / kMostUnitSockets;
  if (!fits(receives)) {
    bytes.needed = static_cast<std::uint32_t>(kErrorReplyBytes + share * bytes.replyBytes);
    if (!shortBufferLogged_) {
      shortBufferLogged_ = true;
      PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                         "a unit's replies need a receive buffer of %u bytes on each of %zu sockets, the system grants "
                         "%zu; replies will be lost until net.core.rmem_max is at least %u\n",
                         bytes.needed, count, granted, bytes.needed);
    }
  }
  if (!fits(sends)) {
    // Linux grants twice what it was asked for.
    const std::size_t wanted = share * bytes.datagramCost + static_cast<std::size_t>(SendRoom::kRequestReserve);
    bytes.sendNeeded = static_cast<std::uint32_t>((wanted + 1) / 2);
    if (!shortSendBufferLogged_) {
      shortSendBufferLogged_ = true;
      PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                         "a unit's datagrams need a send buffer of %u bytes on each of %zu sockets, the system grants "
                         "%zu; datagrams will be dropped until net.core.wmem_max is at least %u\n",
                         bytes.sendNeeded, count, sendGranted / 2, bytes.sendNeeded);
    }
  }
}

// Until the requests of a block tell otherwise, a channel's audio leaves through the
// socket its replies will come back to if every instance on the unit streams.
void QuorvinClient::SpreadChannels(UnitSockets& sockets) {
  sockets.shareOfChannel.fill(0);
  const std::size_t count = sockets.sockets.size();
  const std::size_t per = static_cast<std::size_t>(std::max(sockets.repliesPerSocket, 1));
  std::uint64_t seen = 0;
  std::size_t index = 0;
  for (const QuorvinInstance* instance : instances_) {
    const int channel = instance->getAudioChannel();
    if (instance->getUnitAddress() != sockets.unit || !instance->getAudioEnabled() || channel < 0 ||
        channel >= static_cast<int>(kMaskChannels) || (seen & (std::uint64_t{1} << channel))) {
      continue;
    }
    seen |= std::uint64_t{1} << channel;
    const std::size_t span = static_cast<std::size_t>(std::max(UnitBlocksOf(instance->getBufferFrames()).span, 1));
    sockets.shareOfChannel[static_cast<std::size_t>(channel)] =
        static_cast<std::uint8_t>(std::min(index++ * span / per, count - 1));
  }
}

// Connected to the unit's streaming port: what anyone else sends to the socket's port
// is dropped by the kernel before it is queued, so a flood from elsewhere takes no room
// from the unit's replies and no time from the drain. Sends still name the unit.
std::unique_ptr<Client> QuorvinClient::MakeUnitSocket(std::uint32_t unit) {
  auto socket = std::make_unique<Client>(kStreamingPort, SOCK_DGRAM);
  if (!socket->IsValid()) return socket;
  socket->SetSendBufferSize(kSocketBufferBytes);
  // The replies' delay tells a queue on the way (LinkPace); without stamps it is not known.
  socket->StampArrivals();
  if (socket->ConnectDatagrams(unit) != 0 && !connectLogged_) {
    connectLogged_ = true;
    PrettyDebugMessageWithError(errno, "QuorvinClient", "QuorvinClient::MakeUnitSocket", __LINE__,
                                "cannot connect a socket to unit %u.%u.%u.%u; it hears every sender", unit >> 24,
                                (unit >> 16) & 0xffu, (unit >> 8) & 0xffu, unit & 0xffu);
  }
  return socket;
}

// The audio thread's sends never wait: a datagram that does not fit in its socket's
// send queue is dropped.
void QuorvinClient::GrowSendBuffers(UnitSockets& sockets, std::size_t bytes) {
  sockets.sendBytes = std::max(sockets.sendBytes, AsBufferSize(bytes));
  for (auto& socket : sockets.sockets) {
    if (socket->IsValid() && socket->SendBufferSize() / 2 < sockets.sendBytes) {
      socket->SetSendBufferSize(sockets.sendBytes);
    }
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

int QuorvinClient::UnitPathMtu(std::uint32_t unit) {
  std::lock_guard guard(mutex_);
  for (const UnitSockets& entry : unitSockets_) {
    if (entry.unit != unit || entry.sockets.empty()) continue;
    // Known for a connected socket: the way to its one peer.
    int mtu = 0;
    socklen_t size = sizeof mtu;
    if (getsockopt(entry.sockets.front()->Handle(), IPPROTO_IP, IP_MTU, &mtu, &size) != 0) return 0;
    return mtu;
  }
  return 0;
}

}  // namespace QuorvinClient
