// The instance operations the client library calls, and the latency.
#include "Quorvin.h"
#include "QuorvinClient.h"

QUORVIN_AUDIO_PATH bool Quorvin::isSuspended() const { return suspended_; }

bool Quorvin::getBufferSizeMismatch() const { return bufferSizeMismatch_; }

// Called on the audio thread: the LED is refreshed later, on the GUI side.
QUORVIN_AUDIO_PATH void Quorvin::setBufferSizeMismatch(bool mismatch) {
  // Every reply filed says so: a load, not a locked exchange, while nothing changes.
  if (bufferSizeMismatch_.load(std::memory_order_relaxed) == mismatch) return;
  if (bufferSizeMismatch_.exchange(mismatch) != mismatch) pendingRefreshes_.fetch_or(kRefreshBufferSizeLed);
}

// The client library calls it with its mutex held: the value and a refresh for the GUI
// side, nothing else.
void Quorvin::setReceiveBufferShortfall(std::uint32_t needed) {
  if (receiveBufferNeeded_.exchange(needed) != needed) pendingRefreshes_.fetch_or(kRefreshBufferSizeLed);
}

void Quorvin::setSendBufferShortfall(std::uint32_t needed) {
  if (sendBufferNeeded_.exchange(needed) != needed) pendingRefreshes_.fetch_or(kRefreshBufferSizeLed);
}

bool Quorvin::getSampleRateMismatch() const { return sampleRateMismatch_; }

QUORVIN_AUDIO_PATH void Quorvin::setSampleRateMismatch(bool mismatch) {
  if (sampleRateMismatch_.load(std::memory_order_relaxed) == mismatch) return;
  if (sampleRateMismatch_.exchange(mismatch) != mismatch) pendingRefreshes_.fetch_or(kRefreshSampleRateLed);
}

QUORVIN_AUDIO_PATH std::uint32_t Quorvin::getBufferCount() const { return bufferCount_; }

QUORVIN_AUDIO_PATH int Quorvin::getBufferFrames() const { return unitFrames_.load(std::memory_order_relaxed); }

QUORVIN_AUDIO_PATH AudioPacket* Quorvin::getReceiveSlot(int index) { return ring_.slot(index); }

QUORVIN_AUDIO_PATH std::uint32_t Quorvin::getLatency() const { return static_cast<std::uint32_t>(latency_.load()); }

void Quorvin::setLatency(std::uint32_t blocks) {
  latency_ = static_cast<int>(blocks);
  reportInitialDelay(streamDelay(unitFrames_));
  requestRefresh(kRefreshLatencyMenu);
}

void Quorvin::setBufferLatency(std::uint32_t blocks) { QuorvinClient::SetBufferLatency(blocks); }

void Quorvin::resetDropoutState() { hysteresis_.reset(); }
