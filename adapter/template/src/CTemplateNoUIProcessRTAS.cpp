#include "CTemplateNoUIProcessRTAS.h"

#include <algorithm>
#include <cstring>

#include "CPluginWrapperInterface.h"
#include "ControlValues.h"
#include "ScopedLiteLock.h"
#include "ZanSharedService.h"

namespace {

void Silence(float* buffer, std::int32_t samples) {
  if (buffer) std::memset(buffer, 0, sizeof(float) * static_cast<std::size_t>(samples));
}

void CopyUnlessSame(float* to, const float* from, std::int32_t samples) {
  if (to != from) std::memcpy(to, from, sizeof(float) * static_cast<std::size_t>(samples));
}

}  // namespace

CTemplateNoUIProcessRTAS::CTemplateNoUIProcessRTAS(int inputs, int outputs) : CTemplateNoUIProcess(inputs, outputs) {
  m_firstBuffer = GetChannelBuffer(0);
  if (!m_firstBuffer) {
    m_spareBuffer.reset(new float[kChannelBufferFrames]());
    m_firstBuffer = m_spareBuffer.get();
  }
  std::fill(std::begin(m_channels), std::end(m_channels), m_firstBuffer);
  m_sharedService = GetZanSharedService();
  if (m_sharedService) m_sharedService->AddBufferNotify(this);
}

CTemplateNoUIProcessRTAS::~CTemplateNoUIProcessRTAS() {
  if (m_sharedService) m_sharedService->RemoveBufferNotify(this);
}

std::int32_t CTemplateNoUIProcessRTAS::HostOutputCount() const {
  const std::uintptr_t* block = GetInstanceRecord();
  const auto* record = block ? reinterpret_cast<const SRenderRecord*>(block[kInstanceBlockRenderRecord]) : nullptr;
  return record ? std::clamp(record->outputCount, 0, kMaxRenderOutputs) : GetOutputCount();
}

std::int32_t CTemplateNoUIProcessRTAS::HostInputCount() const {
  const std::uintptr_t* block = GetInstanceRecord();
  const auto* record = block ? reinterpret_cast<const SRenderRecord*>(block[kInstanceBlockRenderRecord]) : nullptr;
  return record ? std::clamp(record->inputCount, 0, kMaxRenderInputs) : GetInputCount();
}

void CTemplateNoUIProcessRTAS::WatchBlockSize() {
  const SRenderContext* context = GetRenderContext();
  if (!context) return;
  const int size = context->currentBufferSize;
  if (size == m_appliedBlockSize.load(std::memory_order_relaxed) ||
      size == m_pendingBlockSize.load(std::memory_order_relaxed))
    return;
  // Rare: only when the host's block size has just changed.
  ScopedLiteLock lock(&m_processLock);
  if (size != m_appliedBlockSize.load(std::memory_order_relaxed)) {
    m_pendingBlockSize.store(size, std::memory_order_relaxed);
    m_changeDone.store(false, std::memory_order_release);
  }
}

void CTemplateNoUIProcessRTAS::RenderAudio(float** inputs, float** outputs, std::int32_t samples) {
  const std::int32_t outputCount = HostOutputCount();
  WatchBlockSize();
  // The plug-in waits for its new block size, and the channel buffers hold no more.
  if (!m_changeDone.load(std::memory_order_acquire) || samples > kChannelBufferFrames) {
    for (std::int32_t j = 0; j < outputCount; ++j) Silence(outputs[j], samples);
    return;
  }

  const std::int32_t channelsFromHost = std::min(outputCount, kMaxChannels);
  for (std::int32_t j = 0; j < channelsFromHost; ++j) m_channels[j] = outputs[j] ? outputs[j] : m_firstBuffer;
  const std::int32_t channels = std::min(std::max(GetChannelCount(), 2), kMaxChannels);
  for (std::int32_t j = channelsFromHost; j < channels; ++j) m_channels[j] = m_firstBuffer;
  const std::int32_t inputCount = HostInputCount();
  for (std::int32_t i = 0; i < inputCount; ++i)
    if (!inputs[i]) inputs[i] = m_firstBuffer;

  CPluginWrapperInterface* wrapper = GetWrapper();
  if (inputCount == 1) {
    CopyUnlessSame(m_channels[0], inputs[0], samples);
    CopyUnlessSame(m_channels[1], inputs[0], samples);
  } else if (wrapper && wrapper->IsSynth()) {
    Silence(m_channels[0], samples);
    Silence(m_channels[1], samples);
  } else if (inputCount >= 2) {
    CopyUnlessSame(m_channels[0], inputs[0], samples);
    CopyUnlessSame(m_channels[1], inputs[1], samples);
  }
  // Bypassed, the outputs keep the copied input.
  if (!m_bypassed.load(std::memory_order_relaxed) && wrapper)
    wrapper->ProcessBlock(m_channels, samples, &m_timeRecord);
}

std::int32_t CTemplateNoUIProcessRTAS::GetDelaySamples(std::int16_t* delay) {
  CPluginWrapperInterface* wrapper = GetWrapper();
  if (delay) *delay = static_cast<std::int16_t>(wrapper ? wrapper->GetInitialDelay() : 0);
  return 0;
}

void CTemplateNoUIProcessRTAS::ApplyControlToAlgorithm(std::int32_t control) {
  CPluginWrapperInterface* wrapper = GetWrapper();
  if (!wrapper) return;
  std::int32_t bypassValue = 0;
  CProcess::GetControlValue(kBypassControl, &bypassValue);
  const bool bypassOn = bypassValue >= 0;
  if (bypassOn && !m_bypassed.load(std::memory_order_relaxed)) {
    m_bypassed.store(true, std::memory_order_relaxed);
    wrapper->Suspend();
  } else if (!bypassOn && m_bypassed.load(std::memory_order_relaxed)) {
    m_bypassed.store(false, std::memory_order_relaxed);
    wrapper->Resume();
  }
  if (control < kFirstParameterControl) return;
  std::int32_t value = 0;
  if (CProcess::GetControlValue(control, &value) != 0) return;
  wrapper->SetParameter(control - kFirstParameterControl, static_cast<float>(ControlValueToDouble(value, 0.0, 1.0)));
}

void CTemplateNoUIProcessRTAS::ApplyBlockSize() {
  ScopedLiteLock lock(&m_processLock);
  if (m_changeDone.load(std::memory_order_acquire)) return;
  const int applied = m_appliedBlockSize.load(std::memory_order_relaxed);
  const int pending = m_pendingBlockSize.load(std::memory_order_relaxed);
  if (m_sharedService) {
    // Reaches every registered instance of the host process, this one included.
    m_sharedService->NotifyBufferChange(applied, pending);
    return;
  }
  CPluginWrapperInterface* wrapper = GetWrapper();
  if (wrapper) wrapper->Suspend();
  m_appliedBlockSize.store(pending, std::memory_order_relaxed);
  if (wrapper) {
    wrapper->SetBlockSize(pending);
    wrapper->Resume();
  }
  ToggleBypass(0);
  m_changeDone.store(true, std::memory_order_release);
}

void CTemplateNoUIProcessRTAS::BeginBufferChange() {
  if (CPluginWrapperInterface* wrapper = GetWrapper()) wrapper->Suspend();
}

void CTemplateNoUIProcessRTAS::BufferSizeChanged(std::int32_t, std::int32_t newSize) {
  ScopedLiteLock lock(&m_processLock);
  if (CPluginWrapperInterface* wrapper = GetWrapper()) wrapper->SetBlockSize(newSize);
  m_appliedBlockSize.store(newSize, std::memory_order_relaxed);
}

void CTemplateNoUIProcessRTAS::EndBufferChange() {
  ScopedLiteLock lock(&m_processLock);
  if (CPluginWrapperInterface* wrapper = GetWrapper()) wrapper->Resume();
  m_changeDone.store(true, std::memory_order_release);
}
