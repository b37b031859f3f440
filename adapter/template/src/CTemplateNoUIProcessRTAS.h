#pragma once
// The process the adapter's effect types create: the effect process joined with the
// library's real-time process. On the host's audio thread it moves each block through the
// hosted plug-in; block-size changes the render path sees are applied on the main thread by
// the idle timer, for every instance of the host process at once through the shared
// services when they are there, else for this instance alone.
#include <atomic>
#include <cstdint>
#include <memory>

#include "CEffectProcessRTAS.h"
#include "CTemplateNoUIProcess.h"
#include "HostTimeRecord.h"
#include "ZanShared/ZanSharedInterface.h"

class CTemplateNoUIProcessRTAS : public CTemplateNoUIProcess,
                                 public CEffectProcessRTAS,
                                 public ZanShared::IBufferNotify {
 public:
  static constexpr int kMaxChannels = 256;

  CTemplateNoUIProcessRTAS(int inputs, int outputs);
  ~CTemplateNoUIProcessRTAS() override;

  // CEffectProcessRTAS.
  void RenderAudio(float** inputs, float** outputs, std::int32_t samples) override;
  std::int32_t GetDelaySamples(std::int16_t* delay) override;
  void ApplyControlToAlgorithm(std::int32_t control) override;
  std::int32_t SetSampleRate(std::int32_t rate) override;

  // CPluginWrapperCallback.
  void ApplyBlockSize() override;
  // Once the host has the process's adaptor, the stem formats it was described with decide;
  // before, the layout the process was made for.
  bool IsPinConnected(bool isOutput, int pin) override;

  // ZanShared::IBufferNotify.
  void BeginBufferChange() override;
  void BufferSizeChanged(std::int32_t oldSize, std::int32_t newSize) override;
  void EndBufferChange() override;

  // The transport handed to the plug-in with the last block.
  const HostTimeRecord& GetTimeRecord() const { return m_timeRecord; }
  // The plug-in is suspended by the master bypass.
  bool IsPlugInBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }

 private:
  // Main and aux outputs of the block, as the library counted them for RenderAudio.
  std::int32_t HostOutputCount() const;
  std::int32_t HostInputCount() const;
  // Records a new host block size; false when the main thread is changing sizes right now.
  bool WatchBlockSize();
  void QueueInputMidi();
  void FillTimeRecord(std::int32_t samples);
  void ResumeUnlessBypassed();
  // An instance made while the shared-services library could not be loaded registers with it
  // once it can be: at an idle tick, so that other copies' changes reach it from then on.
  void JoinSharedServices();
  // One of the first `channels` channels the plug-in writes.
  bool IsChannel(const float* buffer, std::int32_t channels) const;

  float* m_channels[kMaxChannels];
  // What the plug-in reads when it does not process in place.
  float* m_inputs[kMaxChannels] = {};
  // Stands in for the channel buffers when no plug-in was loaded.
  std::unique_ptr<float[]> m_spareBuffer;
  float* m_firstBuffer = nullptr;
  // What the plug-in reads for inputs the host does not give; cleared every block.
  std::unique_ptr<float[]> m_silence;
  double m_runningPosition = 0.0;
  double m_lastHostPosition = 0.0;
  std::atomic<bool> m_bypassed{false};
  // The process's sample rate as the render path times the transport by it: the main
  // thread changes it while blocks run.
  std::atomic<std::int32_t> m_renderRate{0};
  std::int64_t m_lastTickPosition = 0;
  std::int64_t m_lastTickAdvance = 0;
  // The engine's 32-bit sample clock carried on across its wraps (about a day at 48 kHz),
  // so that a wrap does not send the plug-in's time back to zero.
  std::uint32_t m_lastSampleClock = 0;
  std::int64_t m_sampleClock = 0;
  bool m_sampleClockSeen = false;
  // Instruments and MIDI effects take the input node's events; read once, at construction.
  bool m_instrumentKind = false;
  HostTimeRecord m_timeRecord{};
  // The service this instance registered with, at construction or at a later tick: only a
  // registered instance is reached by a change relayed through it. Main thread.
  ZanShared::IZanSharedDLL* m_sharedService = nullptr;
};
