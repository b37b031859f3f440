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

  // CPluginWrapperCallback.
  void ApplyBlockSize() override;

  // ZanShared::IBufferNotify.
  void BeginBufferChange() override;
  void BufferSizeChanged(std::int32_t oldSize, std::int32_t newSize) override;
  void EndBufferChange() override;

  // The plug-in is suspended by the master bypass.
  bool IsPlugInBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }

 private:
  // Main and aux outputs of the block, as the library counted them for RenderAudio.
  std::int32_t HostOutputCount() const;
  std::int32_t HostInputCount() const;
  void WatchBlockSize();

  float* m_channels[kMaxChannels];
  // Stands in for the channel buffers when no plug-in was loaded.
  std::unique_ptr<float[]> m_spareBuffer;
  float* m_firstBuffer = nullptr;
  std::atomic<bool> m_bypassed{false};
  // Without the engine's transport the plug-in hears 120 beats per minute in 4/4, stopped.
  HostTimeRecord m_timeRecord{120.0, 0, 0.0, 4, 4, 0.0};
  // The service this instance registered with at construction: only a registered instance
  // is reached by a change relayed through it.
  ZanShared::IZanSharedDLL* m_sharedService = nullptr;
};
