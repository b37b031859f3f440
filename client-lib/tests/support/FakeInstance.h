#pragma once
// A plug-in instance for tests: a real 17-slot receive ring, fields a test sets, and
// a record of what the client called. Slots are separate heap blocks of exactly one
// AUDI head plus the samples of one block, so a write past a slot shows under ASan.
// The audio-side fields are atomic and recording allocates nothing, as on the audio
// thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "QuorvinInstance.h"
#include "StreamPacket.h"

class FakeInstance final : public QuorvinInstance {
 public:
  static constexpr int kSlots = 17;

  explicit FakeInstance(std::uint32_t unitAddress = 0, int channel = 0, int frames = 64);

  // Replaces the ring with zeroed slots of this many frames; a negative count leaves
  // no ring (getReceiveSlot answers null).
  void SetBufferFrames(int frames);
  AudioPacket* Slot(int index) { return getReceiveSlot(index); }
  // The samples of channel (0 or 1) in a slot.
  std::vector<float> SlotSamples(int index, int channel);

  // Settable fields.
  std::atomic<std::uint32_t> unitAddress;
  std::atomic<int> audioChannel;
  std::atomic<bool> audioEnabled{true};
  std::atomic<bool> suspended{false};
  std::atomic<std::uint32_t> bufferCount{0};
  // The channel this instance claims on its unit; -1 for none.
  std::atomic<int> claimedChannel{-1};

  // What the client called.
  std::atomic<bool> bufferSizeMismatch{false};
  std::atomic<bool> sampleRateMismatch{false};
  std::atomic<int> mismatchCalls{0};
  std::atomic<int> updateChannelBusyCalls{0};
  std::atomic<int> serverListChangedCalls{0};
  // setReceiveBufferShortfall, last told.
  std::atomic<std::uint32_t> receiveBufferNeeded{0};
  // setSendBufferShortfall, last told.
  std::atomic<std::uint32_t> sendBufferNeeded{0};
  std::vector<std::uint32_t> latencies;   // setLatency, on the caller's thread
  std::atomic<std::uint32_t> latency{0};  // the last of them, for the audio thread
  // Runs inside setLatency and updateChannelBusy, the call-outs made without the
  // client's mutex, so a test can act while one is in progress.
  std::function<void()> duringCallout;

  void applyProgram(const ProgramRecord*) override {}
  void onIdleTimer() override {}
  void serverListChanged() override { ++serverListChangedCalls; }
  const char* getUnitName() const override { return nullptr; }
  std::uint32_t getUnitAddress() const override { return unitAddress; }
  std::uint32_t getNumUnits() const override { return 0; }
  int getConnectionState() const override { return 4; }
  int getRouting() const override { return audioChannel; }
  void setRouting(int routing) override { audioChannel = routing; }
  int getMidiTarget() const override { return 1; }
  void setMidiTarget(int) override {}
  bool getAudioEnabled() const override { return audioEnabled; }
  void setAudioEnabled(bool enabled) override { audioEnabled = enabled; }
  int getUnitIndex() const override { return 0; }
  void selectUnit(int) override {}
  bool isSuspended() const override { return suspended; }
  bool getBufferSizeMismatch() const override { return bufferSizeMismatch; }
  void setBufferSizeMismatch(bool mismatch) override;
  bool getSampleRateMismatch() const override { return sampleRateMismatch; }
  void setSampleRateMismatch(bool mismatch) override;
  void resolveUnit() override {}
  std::uint32_t getBufferCount() const override { return bufferCount; }
  int getAudioChannel() const override { return audioChannel; }
  int getBufferFrames() const override { return frames_; }
  AudioPacket* getReceiveSlot(int index) override;
  std::uint32_t getLatency() const override { return latency; }
  void setLatency(std::uint32_t blocks) override;
  void setBufferLatency(std::uint32_t) override {}
  void resetDropoutState() override {}
  bool isChannelFree(int channel) const override { return channel != claimedChannel; }
  void updateChannelBusy() override;
  void setReceiveBufferShortfall(std::uint32_t needed) override { receiveBufferNeeded = needed; }
  void setSendBufferShortfall(std::uint32_t needed) override { sendBufferNeeded = needed; }

 private:
  int frames_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> slots_;
};
