#pragma once
// A plug-in instance that streams one block at a time the way the streaming plug-in
// does, through the client library's exports only. It owns a real 17-slot receive
// ring sized for its block, so the library files returned audio exactly as it would
// for the plug-in, and it counts the blocks it could play and those it missed.
//
// The fields the library reads while another instance's block runs are atomic or
// fixed at construction, so instances may run on several host threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "QuorvinInstance.h"
#include "StreamPacket.h"
#include "vst/vst24.h"

class StreamingTestInstance final : public QuorvinInstance {
 public:
  static constexpr int kSlots = 17;

  StreamingTestInstance(std::uint32_t unitAddress, int channel, int frames);
  // Unregisters when still registered.
  ~StreamingTestInstance();
  StreamingTestInstance(const StreamingTestInstance&) = delete;
  StreamingTestInstance& operator=(const StreamingTestInstance&) = delete;

  // Joins the process's streaming client and takes its latency, as the plug-in's
  // constructor does; Unregister leaves it, as its destructor does.
  void Register();
  void Unregister();

  // One host block of getBufferFrames() samples per channel, under the processing
  // lock: take the block's number from the shared counter with the host time
  // (nanoseconds), send the events when there are any, send the input, drain the replies, ask for the next
  // block, and play the block that is `latency` blocks old when its slot holds it,
  // else silence. Null inputs send nothing. Returns true when a block was played.
  bool ProcessBlock(const VstTimeInfo& time, const float* input0, const float* input1, float* output0, float* output1,
                    const VstEvents* events = nullptr);

  // The host's suspend and resume: a suspended instance is not processed and takes
  // no part in requests.
  void SetSuspended(bool suspended) { suspended_.store(suspended); }

  std::uint64_t Played() const { return played_.load(); }
  std::uint64_t Missed() const { return missed_.load(); }
  // The latency the library last told this instance through setLatency; 0 for none.
  std::uint32_t LatencyTold() const { return latencyTold_.load(); }

  // What the library calls.
  std::uint32_t getUnitAddress() const override { return unitAddress_; }
  bool getAudioEnabled() const override { return audioEnabled_.load(); }
  void setAudioEnabled(bool enabled) override { audioEnabled_.store(enabled); }
  bool isSuspended() const override { return suspended_.load(); }
  bool getBufferSizeMismatch() const override { return bufferSizeMismatch_.load(); }
  void setBufferSizeMismatch(bool mismatch) override { bufferSizeMismatch_.store(mismatch); }
  bool getSampleRateMismatch() const override { return sampleRateMismatch_.load(); }
  void setSampleRateMismatch(bool mismatch) override { sampleRateMismatch_.store(mismatch); }
  std::uint32_t getBufferCount() const override { return bufferCount_.load(); }
  int getAudioChannel() const override { return channel_; }
  int getBufferFrames() const override { return frames_; }
  AudioPacket* getReceiveSlot(int index) override;
  std::uint32_t getLatency() const override { return latency_.load(); }
  void setLatency(std::uint32_t blocks) override;
  void setBufferLatency(std::uint32_t blocks) override;
  // The instance claims its own channel on its unit.
  bool isChannelFree(int channel) const override { return channel != channel_; }
  void updateChannelBusy() override {}

  // The plug-in's own operations, which the streaming path does not use.
  void applyProgram(const ProgramRecord*) override {}
  void onIdleTimer() override {}
  void serverListChanged() override {}
  const char* getUnitName() const override { return nullptr; }
  std::uint32_t getNumUnits() const override { return 1; }
  int getConnectionState() const override { return 4; }
  int getRouting() const override { return channel_; }
  void setRouting(int) override {}
  int getMidiTarget() const override { return 1; }
  void setMidiTarget(int) override {}
  int getUnitIndex() const override { return 0; }
  void selectUnit(int) override {}
  void resolveUnit() override {}
  void resetDropoutState() override {}
  void setReceiveBufferShortfall(std::uint32_t) override {}
  void setSendBufferShortfall(std::uint32_t) override {}

 private:
  bool PlayReceived(float* output0, float* output1);

  const std::uint32_t unitAddress_;
  const int channel_;
  const int frames_;
  std::vector<std::unique_ptr<unsigned char[]>> ring_;

  bool registered_ = false;
  std::atomic<bool> audioEnabled_{true};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> bufferSizeMismatch_{false};
  std::atomic<bool> sampleRateMismatch_{false};
  std::atomic<std::uint32_t> bufferCount_{0};
  std::atomic<std::uint32_t> latency_{0};
  std::atomic<std::uint32_t> latencyTold_{0};
  std::atomic<std::uint64_t> played_{0};
  std::atomic<std::uint64_t> missed_{0};
};
