#include "CEffectProcessRTAS.h"

#include <algorithm>
#include <cstring>

#include "AudioThreadCall.h"
#include "ConnectionHelpers.h"
#include "HostEngine.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kRTASCustomTextKey = 5;

// The buffer a slot of the instance block points to; null for a missing slot.
float* SlotBuffer(std::uintptr_t slot) {
  auto* place = reinterpret_cast<float* const*>(slot);
  return place ? *place : nullptr;
}

}  // namespace

CEffectProcessRTAS::CEffectProcessRTAS() { SetRealTimeProcess(this); }

CEffectProcessRTAS::~CEffectProcessRTAS() = default;

std::int32_t CEffectProcessRTAS::CreateAdaptorPlugIn(const SAdaptorSpecRecord& record) {
  return CreateAdaptorFor(record, this, GetInputConnections(), GetOutputConnections(), &RenderCallback, m_adaptor);
}

void CEffectProcessRTAS::Initialize() { CEffectProcess::Initialize(); }

std::int32_t CEffectProcessRTAS::Uninitialize() {
  m_adaptor.reset();
  return CEffectProcess::Uninitialize();
}

[[gnu::always_inline]] inline void CEffectProcessRTAS::Render(const SRenderRecord& record,
                                                              std::uintptr_t* instanceBlock, SRenderContext* context) {
  m_instanceRecord.store(instanceBlock, std::memory_order_relaxed);
  m_renderContext.store(context, std::memory_order_relaxed);
  const std::int32_t samples = record.hostQuantum ? context->sampleCount : kFixedRenderQuantum;
  if (samples <= 0) [[unlikely]]
    return;
  // Counts come from a record the host keeps: never more buffers than the arrays hold.
  const std::int32_t inputs = std::clamp(record.inputCount + (record.sideChain != 0 ? 1 : 0), 0, kMaxRenderInputs);
  const std::int32_t outputs = std::clamp(record.outputCount, 0, kMaxRenderOutputs);
  const std::uintptr_t* slots = instanceBlock + kInstanceBlockFirstSlot;
  // The slots hold the inputs, then the outputs: one pass gathers both.
  float* buffers[kMaxRenderInputs + kMaxRenderOutputs];
  const std::int32_t slotCount = inputs + outputs;
  bool missing = false;
  for (std::int32_t s = 0; s < slotCount; ++s) {
    buffers[s] = SlotBuffer(slots[s]);
    missing |= buffers[s] == nullptr;
  }
  float** in = buffers;
  float** out = buffers + inputs;
  if (missing && !StandInForMissing(in, inputs, out, outputs, samples, context)) [[unlikely]]
    return;
  RenderAudio(in, out, samples);
}

void CEffectProcessRTAS::RenderCallback(std::uintptr_t* instanceBlock, SRenderContext* context) {
  if (!instanceBlock || !context) [[unlikely]]
    return;
  const auto* record = reinterpret_cast<const SRenderRecord*>(instanceBlock[kInstanceBlockRenderRecord]);
  if (!record || !record->process) [[unlikely]]
    return;
  // Only an RTAS effect process's adaptor names this routine, so the record's process is an
  // effect process; its real-time form is null for any other kind.
  CEffectProcessRTAS* process =
      static_cast<CEffectProcess*>(static_cast<CProcess*>(record->process))->GetRealTimeProcess();
  if (!process) [[unlikely]]
    return;
  // An exception from the plug-in's render must not reach the host: the block keeps whatever
  // the buffers hold. A cancellation of the host's thread goes on.
  CallOnAudioThread([&] { process->Render(*record, instanceBlock, context); }, [] {});
}

bool CEffectProcessRTAS::StandInForMissing(float** in, std::int32_t inputs, float** out, std::int32_t outputs,
                                           std::int32_t samples, const SRenderContext* context) {
  bool inputScratchUsed = false;
  for (std::int32_t i = 0; i < inputs; ++i) {
    if (in[i]) continue;
    // An unconnected input (a side chain nobody feeds) reads silence.
    if (context->silentBuffer) {
      in[i] = const_cast<float*>(context->silentBuffer);
      continue;
    }
    if (samples > kScratchSamples) return false;
    if (!inputScratchUsed) std::memset(m_scratchInput, 0, sizeof(float) * static_cast<std::size_t>(samples));
    inputScratchUsed = true;
    in[i] = m_scratchInput;
  }
  for (std::int32_t j = 0; j < outputs; ++j) {
    if (out[j]) continue;
    if (samples > kScratchSamples) return false;
    out[j] = m_scratchOutput;
  }
  return true;
}

std::int32_t CEffectProcessRTAS::GetMaximumRTASQuantum() { return FicGetMaximumRTASQuantum(); }

std::int32_t CEffectProcessRTAS::IsInputConnected(std::int32_t input, std::uint8_t* flag) {
  return m_connections.IsInputConnected(input, flag);
}

std::int32_t CEffectProcessRTAS::IsOutputEnabled(std::int32_t output, std::uint8_t* flag) {
  return m_connections.IsOutputEnabled(output, flag);
}

std::int32_t CEffectProcessRTAS::IsOutputConnected(std::int32_t output, std::uint8_t* flag) {
  return m_connections.IsOutputConnected(output, flag);
}

std::int32_t CEffectProcessRTAS::ConnectInput(std::int32_t input, std::intptr_t connection) {
  return m_connections.ConnectInput(input, connection);
}

std::int32_t CEffectProcessRTAS::ConnectOutput(std::int32_t output, std::intptr_t connection) {
  return m_connections.ConnectOutput(output, connection);
}

std::int32_t CEffectProcessRTAS::DisconnectInput(std::int32_t input) { return m_connections.DisconnectInput(input); }

std::int32_t CEffectProcessRTAS::DisconnectOutput(std::int32_t output) {
  return m_connections.DisconnectOutput(output);
}

std::int32_t CEffectProcessRTAS::GetDelaySamples(std::int16_t* delay) {
  if (delay) *delay = 0;
  return 0;
}

std::int32_t CEffectProcessRTAS::GetInputPortInfo(std::int16_t, std::int16_t, SPortRecord* port) {
  return GetPortInfo(port);
}

std::int32_t CEffectProcessRTAS::GetOutputPortInfo(std::int16_t, std::int16_t, SPortRecord* port) {
  return CheckPortInfo(port);
}

std::int32_t CEffectProcessRTAS::ApplyControlValue(std::int32_t control, std::int32_t value) {
  std::int32_t bypassControl = 0;
  GetMasterBypassControl(&bypassControl);
  // One threshold with the host's bypass query: 0 and above is on.
  if (bypassControl != 0 && control == bypassControl) m_bypassed.store(value >= 0, std::memory_order_relaxed);
  return CProcess::ApplyControlValue(control, value);
}

std::int32_t CEffectProcessRTAS::GetCustomString(std::int32_t key, std::uint8_t* text) {
  if (key != kRTASCustomTextKey) return CEffectProcess::GetCustomString(key, text);
  if (!text) return 0;
  char plain[256];
  Str255ToCStr(text, plain);
  GetCustomText(plain, sizeof plain);
  plain[sizeof plain - 1] = 0;
  CStrToStr255(plain, text);
  return 0;
}
