/*
 * A spin lock guards a count of open waits; time adds up from the Begin that finds none open to
 * the End that closes the last.
 */
#include "ReplyWaitTime.h"

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH ReplyWaitTime::Hold::Hold(std::atomic_flag& flag) : flag_(flag) {
  while (flag_.test_and_set(std::memory_order_acquire)) {
  }
}

QUORVIN_AUDIO_PATH ReplyWaitTime::Hold::~Hold() { flag_.clear(std::memory_order_release); }

QUORVIN_AUDIO_PATH void ReplyWaitTime::Begin(double now) {
  const Hold hold(busy_);
  if (waiting_++ == 0) since_ = now;
}

QUORVIN_AUDIO_PATH void ReplyWaitTime::End(double now) {
  const Hold hold(busy_);
  if (waiting_ <= 0) return;
  // Waits from 1 to 4 and from 2 to 6 add 5, at 6.
  if (--waiting_ == 0 && now > since_) total_ += now - since_;
}

QUORVIN_AUDIO_PATH double ReplyWaitTime::Total(double now) {
  const Hold hold(busy_);
  return waiting_ > 0 && now > since_ ? total_ + (now - since_) : total_;
}
