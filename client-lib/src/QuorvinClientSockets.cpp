// The streaming client's sockets: one per unit in use, sized for a block of that
// unit's replies and of its instances' datagrams.
#include <algorithm>
#include <sys/epoll.h>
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
// The block's request to the unit.
constexpr std::size_t kRequestBytes = sizeof(AudioRequestPacket) + kBookkeepingBytes;

std::size_t ReplyBytes(int frames) {
  return AudioPacketBytes(static_cast<std::size_t>(std::max(frames, 0))) + kBookkeepingBytes;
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
    if (found == unitBytes_.end()) found = unitBytes_.insert(unitBytes_.end(), {unit, kErrorReplyBytes, kRequestBytes});
    // An instance's audio goes out in datagrams as large as its replies: one per unit
    // block of its host block.
    const UnitBlocks blocks = UnitBlocksOf(instance->getBufferFrames());
    found->receive += static_cast<std::size_t>(blocks.span) * ReplyBytes(blocks.frames);
    found->send += static_cast<std::size_t>(blocks.span) * ReplyBytes(blocks.frames);
  }
  // Replies still on their way from a unit that nobody streams to any more are lost
  // with its socket; no instance would play them.
  for (UnitSocket& s : unitSockets_) {
    if (std::none_of(unitBytes_.begin(), unitBytes_.end(), [&s](const auto& e) { return e.unit == s.unit; })) {
      retiredSockets_.push_back(std::move(s.socket));
    }
  }
  std::erase_if(unitSockets_, [](const UnitSocket& s) { return !s.socket; });
  for (const UnitBytes& bytes : unitBytes_) {
    auto found = std::find_if(unitSockets_.begin(), unitSockets_.end(),
                              [target = bytes.unit](const UnitSocket& s) { return s.unit == target; });
    if (found == unitSockets_.end()) {
      found = unitSockets_.insert(unitSockets_.end(),
                                  {bytes.unit, std::make_unique<Client>(kStreamingPort, SOCK_DGRAM), 0, 0});
      if (readiness_ >= 0 && found->socket->IsValid()) {
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = found->socket->Handle();
        ::epoll_ctl(readiness_, EPOLL_CTL_ADD, interest.data.fd, &interest);
      }
    }
    GrowReceiveBuffer(*found, bytes.receive);
    GrowSendBuffer(*found, bytes.send);
  }
  PublishRoster();
}

void QuorvinClient::GrowReceiveBuffer(UnitSocket& unit, std::size_t bytes) {
  const int wanted = static_cast<int>(std::max<std::size_t>(bytes, kSocketBufferBytes));
  if (wanted <= unit.receiveBytes) return;
  unit.socket->SetReceiveBufferSize(wanted);
  unit.receiveBytes = wanted;
  // Linux grants twice what it was asked for, up to twice net.core.rmem_max.
  const int granted = unit.socket->ReceiveBufferSize();
  if (granted / 2 < wanted && !shortBufferLogged_) {
    shortBufferLogged_ = true;
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                       "a unit's replies need a receive buffer of %d bytes, the system grants %d; replies may be "
                       "lost (net.core.rmem_max)\n",
                       wanted, granted / 2);
  }
}

// The audio thread's sends never wait: a block of a unit's datagrams that does not
// fit in the send queue loses its tail.
void QuorvinClient::GrowSendBuffer(UnitSocket& unit, std::size_t bytes) {
  const int wanted = static_cast<int>(std::max<std::size_t>(bytes, kSocketBufferBytes));
  if (wanted <= unit.sendBytes) return;
  unit.socket->SetSendBufferSize(wanted);
  unit.sendBytes = wanted;
  // Linux grants twice what it was asked for, up to twice net.core.wmem_max.
  const int granted = unit.socket->SendBufferSize();
  if (granted / 2 < wanted && !shortSendBufferLogged_) {
    shortSendBufferLogged_ = true;
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                       "a unit's datagrams need a send buffer of %d bytes, the system grants %d; datagrams may be "
                       "dropped (net.core.wmem_max)\n",
                       wanted, granted / 2);
  }
}

QUORVIN_AUDIO_PATH Client* QuorvinClient::SocketFor(const Roster& roster, std::uint32_t unit) {
  for (const auto& [socketUnit, socket] : roster.sockets) {
    if (socketUnit == unit) return socket;
  }
  firstSocketSent_ = true;
  return socket_.get();
}

}  // namespace QuorvinClient
