#include "SendRoom.h"

#include "Client.h"
#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH bool SendRoom::Claim(std::int64_t cost) {
  if (left_ < cost) Look();
  if (left_ < cost) return false;
  left_ -= cost;
  sending_.fetch_add(cost, std::memory_order_relaxed);
  return true;
}

QUORVIN_AUDIO_PATH void SendRoom::Look() {
  // What is being sent is read first: one handed to the system since is then counted
  // twice, never not at all.
  const std::int64_t sending = sending_.load(std::memory_order_acquire);
  const int queued = socket_ ? socket_->QueuedSendBytes() : -1;
  // Without a look, the system decides.
  if (queued < 0 || capacity_ <= 0) {
    left_ = INT64_MAX / 2;
    return;
  }
  left_ = capacity_ - kRequestReserve - queued - sending;
}
