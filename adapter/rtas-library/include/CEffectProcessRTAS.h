#pragma once
// The effect process that runs in the host's real-time audio engine. It keeps the
// instance's connections, answers the host's port questions, follows the master bypass
// control in a flag its render reads, and gets every audio block through RenderCallback,
// which hands it to RenderAudio. RenderCallback runs on the host's audio thread and
// allocates, locks and throws nothing but the unwind of a cancelled thread; everything
// else runs on the host's main thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "CAdaptorPlugIn.h"
#include "CEffectProcess.h"
#include "EffectConnections.h"

class CEffectProcessRTAS : public virtual CEffectProcess {
 public:
  // Channels a render hands over at most: 48 main inputs and the side input, 50 outputs.
  static constexpr std::int32_t kMaxRenderInputs = kMaxConnections + 1;
  static constexpr std::int32_t kMaxRenderOutputs = kMaxConnections + 2;
  // Samples of the process's own scratch buffers, which stand in for missing host buffers.
  static constexpr std::int32_t kScratchSamples = 4096;

  CEffectProcessRTAS();
  ~CEffectProcessRTAS() override;

  // Processes one block: one buffer per connected channel, in connection order.
  virtual void RenderAudio(float** inputs, float** outputs, std::int32_t samples) = 0;
  // The text of custom string key 5 (zero-terminated, `capacity` bytes with the NUL); the
  // default leaves it as it is.
  virtual void GetCustomText(char*, std::size_t) {}

  // The host's render routine for every instance: the instance block's word 2 is the render
  // record, the slots after it the buffers of the block.
  static void RenderCallback(std::uintptr_t* instanceBlock, SRenderContext* context);

  // The stored connection by 0-based place; 0 outside 0..47.
  std::intptr_t GetInputConnection(std::int32_t place) const { return m_connections.GetInputConnection(place); }
  std::intptr_t GetOutputConnection(std::int32_t place) const { return m_connections.GetOutputConnection(place); }
  std::intptr_t* GetInputConnections() { return m_connections.Inputs(); }
  std::intptr_t* GetOutputConnections() { return m_connections.Outputs(); }
  // The largest block the engine renders; 32 when it does not say.
  static std::int32_t GetMaximumRTASQuantum();
  bool IsBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }
  // The instance block and render context of the block being (or last) rendered.
  std::uintptr_t* GetInstanceRecord() const { return m_instanceRecord.load(std::memory_order_relaxed); }
  SRenderContext* GetRenderContext() const { return m_renderContext.load(std::memory_order_relaxed); }

  // The adaptor through which the host renders the instance: built over the connection
  // arrays with RenderCallback and described to the host.
  std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord& record) override;
  CAdaptorPlugIn* GetAdaptorPlugIn() const { return m_adaptor.get(); }

  // CProcess.
  void Initialize() override;
  // Deletes the adaptor first: the host stops calling the render routine.
  std::int32_t Uninitialize() override;
  std::int32_t IsInputConnected(std::int32_t input, std::uint8_t* flag) override;          // 27
  std::int32_t IsOutputEnabled(std::int32_t output, std::uint8_t* flag) override;          // 28
  std::int32_t IsOutputConnected(std::int32_t output, std::uint8_t* flag) override;        // 29
  std::int32_t ConnectInput(std::int32_t input, std::intptr_t connection) override;        // 30
  std::int32_t ConnectOutput(std::int32_t output, std::intptr_t connection) override;      // 31
  std::int32_t DisconnectInput(std::int32_t input) override;                               // 32
  std::int32_t DisconnectOutput(std::int32_t output) override;                             // 33
  std::int32_t GetDelaySamples(std::int16_t* delay) override;                              // 80
  std::int32_t GetInputPortInfo(std::int16_t, std::int16_t, SPortRecord* port) override;   // 94
  std::int32_t GetOutputPortInfo(std::int16_t, std::int16_t, SPortRecord* port) override;  // 95
  std::int32_t ApplyControlValue(std::int32_t control, std::int32_t value) override;       // 99
  std::int32_t GetCustomString(std::int32_t key, std::uint8_t* text) override;             // 108

 private:
  // One block: buffers gathered on the stack, missing ones replaced, then RenderAudio.
  void Render(const SRenderRecord& record, std::uintptr_t* instanceBlock, SRenderContext* context);
  // Puts silence or a scratch buffer where a block has no buffer; false when the block is
  // larger than the scratch buffers that would be needed.
  [[gnu::cold]] bool StandInForMissing(float** in, std::int32_t inputs, float** out, std::int32_t outputs,
                                       std::int32_t samples, const SRenderContext* context);

  std::atomic<bool> m_bypassed{false};
  std::atomic<std::uintptr_t*> m_instanceRecord{nullptr};
  std::atomic<SRenderContext*> m_renderContext{nullptr};
  EffectConnections m_connections{*this};
  // Stand-ins for a missing output buffer (written, then dropped) and, when the host gave
  // no silent buffer, for a missing input buffer (cleared before use).
  float m_scratchOutput[kScratchSamples] = {};
  float m_scratchInput[kScratchSamples] = {};
  std::unique_ptr<CAdaptorPlugIn> m_adaptor;
};
