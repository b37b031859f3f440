// The streaming client's sockets: one per unit in use, sized for a block of that
// unit's replies.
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

}  // namespace

void QuorvinClient::InstanceChanged(const QuorvinInstance* instance) {
  std::lock_guard guard(mutex_);
  if (Destroyed() || std::find(instances_.begin(), instances_.end(), instance) == instances_.end()) return;
  PrepareUnitSockets();
}

void QuorvinClient::PrepareUnitSockets() {
  replyBytes_.clear();
  for (const QuorvinInstance* instance : instances_) {
    const std::uint32_t unit = instance->getUnitAddress();
    if (unit == 0) continue;
    auto found =
        std::find_if(replyBytes_.begin(), replyBytes_.end(), [unit](const auto& e) { return e.first == unit; });
    if (found == replyBytes_.end()) found = replyBytes_.insert(replyBytes_.end(), {unit, kErrorReplyBytes});
    found->second += ReplyBytes(instance->getBufferFrames());
  }
  // Replies still on their way from a unit that nobody streams to any more are lost
  // with its socket; no instance would play them.
  for (UnitSocket& s : unitSockets_) {
    if (std::none_of(replyBytes_.begin(), replyBytes_.end(), [&s](const auto& e) { return e.first == s.unit; })) {
      retiredSockets_.push_back(std::move(s.socket));
    }
  }
  std::erase_if(unitSockets_, [](const UnitSocket& s) { return !s.socket; });
  for (const auto& [unit, bytes] : replyBytes_) {
    auto found = std::find_if(unitSockets_.begin(), unitSockets_.end(),
                              [target = unit](const UnitSocket& s) { return s.unit == target; });
    if (found == unitSockets_.end()) {
      auto socket = std::make_unique<Client>(kStreamingPort, SOCK_DGRAM);
      socket->SetSendBufferSize(kSocketBufferBytes);
      found = unitSockets_.insert(unitSockets_.end(), {unit, std::move(socket), 0});
    }
    const int wanted = static_cast<int>(std::max<std::size_t>(bytes, kSocketBufferBytes));
    if (wanted <= found->receiveBytes) continue;
    found->socket->SetReceiveBufferSize(wanted);
    found->receiveBytes = wanted;
    // Linux grants twice what it was asked for, up to twice net.core.rmem_max.
    const int granted = found->socket->ReceiveBufferSize();
    if (granted / 2 < wanted && !shortBufferLogged_) {
      shortBufferLogged_ = true;
      PrettyDebugMessage("QuorvinClient", "QuorvinClient::PrepareUnitSockets", __LINE__,
                         "a unit's replies need a receive buffer of %d bytes, the system grants %d; replies may be "
                         "lost (net.core.rmem_max)\n",
                         wanted, granted / 2);
    }
  }
  PublishRoster();
}

Client* QuorvinClient::SocketFor(const Roster& roster, std::uint32_t unit) {
  for (const auto& [socketUnit, socket] : roster.sockets) {
    if (socketUnit == unit) return socket;
  }
  firstSocketSent_ = true;
  return socket_.get();
}

}  // namespace QuorvinClient
