#pragma once
// The effect process for the host's offline (AudioSuite) processing: the host hands it a
// selection through its connections and asks it, step by step, to process it; the plug-in
// supplies the steps. Connections, port answers and the bypassed flag are those of the
// real-time process. Main thread only.
#include <atomic>
#include <cstdint>
#include <memory>

#include "CAdaptorPlugIn.h"
#include "CEffectProcess.h"
#include "EffectConnections.h"

class CEffectProcessAS : public virtual CEffectProcess {
 public:
  CEffectProcessAS();
  // Deletes the adaptor an RTAS type made (the kind copied from the type is then 3).
  ~CEffectProcessAS() override;

  // Called at the end of initialisation.
  virtual void OnInitialize() {}
  // One step of the processing; answers the amount done, which the host's progress value
  // accumulates.
  virtual std::int32_t RenderStep(bool bypassed) = 0;
  // The second step routine; answers 0 unless a plug-in has one.
  virtual std::int32_t AuxiliaryStep(bool) { return 0; }
  // The text of custom string key 5 (zero-terminated, `capacity` bytes with the NUL); -7000
  // until a plug-in supplies one.
  virtual std::int32_t GetCustomText(char*, std::size_t) { return host_error::kNotSupported; }

  // The stored connection by 0-based place; 0 outside 0..47.
  std::intptr_t GetInputConnection(std::int32_t place) const { return m_connections.GetInputConnection(place); }
  std::intptr_t GetOutputConnection(std::int32_t place) const { return m_connections.GetOutputConnection(place); }
  std::intptr_t* GetInputConnections() { return m_connections.Inputs(); }
  std::intptr_t* GetOutputConnections() { return m_connections.Outputs(); }
  bool IsBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }

  // The adaptor an RTAS type asks for: built over the connection arrays with the library's
  // default render routine, which asks DoRenderStep for each block, and described to the
  // host. It lives until the process is destroyed.
  std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord& record) override;
  CAdaptorPlugIn* GetAdaptorPlugIn() const { return m_adaptor.get(); }

  // Copies the first input's two range settings into each of the first N outputs that is
  // connected (N = the output channel count); nothing without a first input.
  std::int32_t CopyInputRange();                         // 101
  std::int32_t DoAuxiliaryStep(std::int32_t* progress);  // 104
  std::int32_t DoRenderStep(std::int32_t* progress);     // 105

  // CProcess.
  void Initialize() override;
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
  std::int32_t Routine101() override { return CopyInputRange(); }
  std::int32_t Routine104(std::int32_t* progress) override { return DoAuxiliaryStep(progress); }
  std::int32_t Routine105(std::int32_t* progress) override { return DoRenderStep(progress); }
  std::int32_t GetCustomString(std::int32_t key, std::uint8_t* text) override;  // 108

 private:
  // Set by the main thread, read by the render steps on the host's audio thread.
  std::atomic<bool> m_bypassed{false};
  EffectConnections m_connections{*this};
  std::unique_ptr<CAdaptorPlugIn> m_adaptor;
};
