#include "CTemplateNoUIProcessRTAS.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "CPluginWrapperInterface.h"
#include "ControlValues.h"
#include "PlaceholderReaders.h"
#include "ScopedLiteLock.h"
#include "ZanSharedService.h"

namespace {

// Without the engine's transport the plug-in hears 120 beats per minute in 4/4, stopped.
constexpr HostTimeRecord kDefaultTime{120.0, 0, 0.0, 4, 4, 0.0};
constexpr std::uint32_t kFewestTicksPerQuarter = 10000;
constexpr std::uint32_t kMostTicksPerQuarter = 10000000;
constexpr std::uint32_t kUsualTicksPerQuarter = 960000;

// Differences of engine positions, which may be anything: wrapped, never undefined.
std::int64_t Minus(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t Plus(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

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
  m_silence.reset(new float[kChannelBufferFrames]());
  std::fill(std::begin(m_channels), std::end(m_channels), m_firstBuffer);
  m_timeRecord = kDefaultTime;
  m_renderRate.store(GetSampleRate(), std::memory_order_relaxed);
  m_instrumentKind = IsInstrumentType();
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

bool CTemplateNoUIProcessRTAS::WatchBlockSize() {
  const SRenderContext* context = GetRenderContext();
  if (!context) return true;
  const int size = context->currentBufferSize;
  // A size the host does not know yet is never handed on.
  if (size < 1 || size == m_appliedBlockSize.load(std::memory_order_relaxed) ||
      size == m_pendingBlockSize.load(std::memory_order_relaxed))
    return true;
  // Rare: only when the host's block size has just changed. The main thread holds the lock
  // while the plug-in changes size, which the audio thread never waits for: the block is
  // silent and the next one records the size.
  if (!m_processLock.TryEnterNow()) return false;
  if (size != m_appliedBlockSize.load(std::memory_order_relaxed)) {
    m_pendingBlockSize.store(size, std::memory_order_relaxed);
    m_changeDone.store(false, std::memory_order_release);
  }
  m_processLock.Leave();
  return true;
}

void CTemplateNoUIProcessRTAS::RenderAudio(float** inputs, float** outputs, std::int32_t samples) {
  const std::int32_t outputCount = HostOutputCount();
  // Left however the block ends. A block that finds the MIDI client being given back is silent.
  ProcessingGate::Block block(m_renderGate);
  if (!block.Entered()) {
    for (std::int32_t j = 0; j < outputCount; ++j) Silence(outputs[j], samples);
    return;
  }
  BeginMidiOutputBlock();
  const bool sizeWatched = WatchBlockSize();
  // The plug-in waits for its new block size, and the channel buffers hold no more. Without
  // a plug-in there is nothing to wait for (and no idle timer to end the wait).
  if (!sizeWatched || (IsPlugInLoaded() && !m_changeDone.load(std::memory_order_acquire)) ||
      samples > kChannelBufferFrames) {
    for (std::int32_t j = 0; j < outputCount; ++j) Silence(outputs[j], samples);
    return;
  }

  QueueInputMidi();
  FillTimeRecord(samples);

  const std::int32_t channelsFromHost = std::min(outputCount, kMaxChannels);
  for (std::int32_t j = 0; j < channelsFromHost; ++j) m_channels[j] = outputs[j] ? outputs[j] : m_firstBuffer;
  const std::int32_t channels = std::min(std::max(GetChannelCount(), 2), kMaxChannels);
  // Channels the host has no output for are the plug-in's own, each in its buffer, and dropped.
  for (std::int32_t j = channelsFromHost; j < channels; ++j) {
    float* own = GetChannelBuffer(j);
    m_channels[j] = own ? own : m_firstBuffer;
  }
  const std::int32_t inputCount = HostInputCount();
  // A missing input, and every plug-in input beyond the host's two, is heard as silence.
  Silence(m_silence.get(), samples);
  for (std::int32_t i = 0; i < inputCount; ++i)
    if (!inputs[i]) inputs[i] = m_silence.get();

  CPluginWrapperInterface* wrapper = GetWrapper();
  const bool bypassed = m_bypassed.load(std::memory_order_acquire);
  if (!bypassed && wrapper && inputCount >= 1 && !wrapper->IsSynth()) {
    // Where the host's inputs are buffers the plug-in does not write, it reads them there:
    // the sound of copying them into its channels first, without the copy.
    float* first = inputs[0];
    float* second = inputCount == 1 ? inputs[0] : inputs[1];
    if (!IsChannel(first, channels) && !IsChannel(second, channels)) {
      m_inputs[0] = first;
      m_inputs[1] = second;
      for (std::int32_t j = 2; j < channels; ++j) m_inputs[j] = m_silence.get();
      wrapper->ProcessBlockOutOfPlace(m_inputs, m_channels, samples, &m_timeRecord);
      return;
    }
  }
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
  if (bypassed || !wrapper) return;
  // In place, the plug-in's further inputs are its further channels: what the host left in
  // its outputs, or what the plug-in wrote there last block, unless they are cleared.
  for (std::int32_t j = 2; j < channels; ++j) Silence(m_channels[j], samples);
  wrapper->ProcessBlock(m_channels, samples, &m_timeRecord);
}

bool CTemplateNoUIProcessRTAS::IsChannel(const float* buffer, std::int32_t channels) const {
  for (std::int32_t j = 0; j < channels; ++j)
    if (m_channels[j] == buffer) return true;
  return false;
}

void CTemplateNoUIProcessRTAS::QueueInputMidi() {
  SMidiEngineClient* client = m_midi.client;
  CPluginWrapperInterface* wrapper = GetWrapper();
  if (!m_instrumentKind || !client || !client->inputNodeBuffer || !wrapper) return;
  const std::uint8_t* buffer = client->inputNodeBuffer(client);
  if (!buffer) return;
  std::int32_t count = 0;
  std::memcpy(&count, buffer, sizeof count);
  count = std::clamp(count, 0, kMidiNodeCapacity);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = buffer + kMidiNodeBufferHeader + kMidiNodeRecordSize * static_cast<std::size_t>(i);
    std::int32_t stamp = 0;
    std::memcpy(&stamp, record, sizeof stamp);
    const std::uint8_t* message = record + kMidiNodeRecordMessage;
    wrapper->QueueMidiEvent(message[0], message[1], message[2], message[3], stamp);
  }
}

void CTemplateNoUIProcessRTAS::FillTimeRecord(std::int32_t samples) {
  m_timeRecord = kDefaultTime;
  SMidiEngineClient* client = m_midi.client;
  if (!client) return;
  const double tempo = client->tempo ? client->tempo(client) : kDefaultTime.tempo;
  m_timeRecord.tempo = tempo;
  m_timeRecord.playing = client->transportRunning ? client->transportRunning(client) : 0;
  std::uint32_t ticksPerQuarter = client->ticksPerQuarter ? client->ticksPerQuarter(client) : 0;
  if (ticksPerQuarter < kFewestTicksPerQuarter || ticksPerQuarter > kMostTicksPerQuarter)
    ticksPerQuarter = kUsualTicksPerQuarter;
  if (client->meter) client->meter(client, &m_timeRecord.timeSigNumerator, &m_timeRecord.timeSigDenominator);
  std::int64_t position = client->tickPosition ? client->tickPosition(client) : 0;
  // The engine sometimes reports two blocks' advance at once.
  if (Minus(position, m_lastTickPosition) == Plus(m_lastTickAdvance, m_lastTickAdvance))
    position = Plus(m_lastTickPosition, m_lastTickAdvance);
  m_lastTickAdvance = Minus(position, m_lastTickPosition);
  m_lastTickPosition = position;
  const double hostPosition = static_cast<double>(position) / static_cast<double>(ticksPerQuarter);
  const std::int32_t processRate = m_renderRate.load(std::memory_order_relaxed);
  const double rate = processRate > 0 ? processRate : kDefaultSampleRate;
  // A position the engine has not moved since the last block is carried on by the block.
  if (hostPosition == m_lastHostPosition && tempo != 0.0 && hostPosition != 0.0)
    m_runningPosition += (samples / rate) * (tempo / 60.0);
  else
    m_runningPosition = hostPosition;
  m_lastHostPosition = hostPosition;
  m_timeRecord.position = m_runningPosition;
  const SRenderContext* context = GetRenderContext();
  if (!context) {
    m_timeRecord.nanoSeconds = 0.0;
    return;
  }
  // The step since the last block, read in serial-number arithmetic: a wrap is a step forward.
  const std::uint32_t clock = context->sampleClock;
  m_sampleClock = m_sampleClockSeen ? m_sampleClock + static_cast<std::int32_t>(clock - m_lastSampleClock) : clock;
  m_lastSampleClock = clock;
  m_sampleClockSeen = true;
  m_timeRecord.nanoSeconds = static_cast<double>(m_sampleClock) / rate * 1000000000.0;
}

std::int32_t CTemplateNoUIProcessRTAS::GetDelaySamples(std::int16_t* delay) {
  CPluginWrapperInterface* wrapper = GetWrapper();
  // The answer holds 16 bits: a longer delay (a streaming plug-in's latency at a large
  // block size) is reported as the longest it holds, never wrapped into a negative one.
  const int samples = wrapper ? wrapper->GetInitialDelay() : 0;
  if (delay)
    *delay = static_cast<std::int16_t>(
        std::clamp<int>(samples, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
  return 0;
}

void CTemplateNoUIProcessRTAS::ApplyControlToAlgorithm(std::int32_t control) {
  CPluginWrapperInterface* wrapper = GetWrapper();
  if (!wrapper) return;
  std::int32_t bypassValue = 0;
  CProcess::GetControlValue(kBypassControl, &bypassValue);
  const bool bypassOn = bypassValue >= 0;
  // Blocks pass the input through from the moment the flag says bypassed until it says
  // otherwise; whether the plug-in is processed is decided inside its gate, by whether it
  // is resumed, so one that read the flag just before it changed is silent, never processed
  // while suspended.
  if (bypassOn && !m_bypassed.load(std::memory_order_relaxed)) {
    m_bypassed.store(true, std::memory_order_release);
    wrapper->Suspend();
  } else if (!bypassOn && m_bypassed.load(std::memory_order_relaxed)) {
    wrapper->Resume();
    m_bypassed.store(false, std::memory_order_release);
  }
  if (control < kFirstParameterControl || IsShowingPlugInValues()) return;
  std::int32_t value = 0;
  if (CProcess::GetControlValue(control, &value) != 0) return;
  wrapper->SetParameter(control - kFirstParameterControl, static_cast<float>(ControlValueToDouble(value, 0.0, 1.0)));
}

std::int32_t CTemplateNoUIProcessRTAS::SetSampleRate(std::int32_t rate) {
  m_renderRate.store(rate, std::memory_order_relaxed);
  return CTemplateNoUIProcess::SetSampleRate(rate);
}

bool CTemplateNoUIProcessRTAS::IsPinConnected(bool isOutput, int pin) {
  if (!GetAdaptorPlugIn()) return CTemplateNoUIProcess::IsPinConnected(isOutput, pin);
  // A stem format of 1 is a mono side: only its first pin is there.
  const std::int32_t format = isOutput ? GetOutputStemFormat() : GetInputStemFormat();
  return format != 1 || pin == 0;
}

void CTemplateNoUIProcessRTAS::ApplyBlockSize() {
  ScopedLiteLock lock(&m_processLock);
  if (!m_sharedService) JoinSharedServices();
  if (m_changeDone.load(std::memory_order_acquire)) return;
  const int applied = m_appliedBlockSize.load(std::memory_order_relaxed);
  const int pending = m_pendingBlockSize.load(std::memory_order_relaxed);
  if (m_sharedService) {
    // Reaches every registered instance of the host process, this one included, and each
    // takes its own lock. Holding this one meanwhile would nest the instances' locks in the
    // order of whichever instance ticks: another order at another tick. A size the audio
    // thread records meanwhile still waits for the next tick (EndBufferChange).
    lock.Drop();
    m_sharedService->NotifyBufferChange(applied, pending);
    return;
  }
  CPluginWrapperInterface* wrapper = GetWrapper();
  if (wrapper) wrapper->Suspend();
  m_appliedBlockSize.store(pending, std::memory_order_relaxed);
  if (wrapper) {
    wrapper->SetBlockSize(pending);
    ResumeUnlessBypassed();
  }
  // Keeps the host's bypass state: toggled away from it and back.
  ToggleBypass(0);
  m_changeDone.store(true, std::memory_order_release);
}

void CTemplateNoUIProcessRTAS::JoinSharedServices() {
  m_sharedService = RetryZanSharedService();
  if (!m_sharedService) return;
  m_sharedService->AddBufferNotify(this);
  // As if made now: an instance with no size yet takes the one the library remembers. One
  // with a size keeps it, which its own blocks gave it.
  std::int32_t remembered = 0;
  m_sharedService->GetBufferSize(&remembered);
  const int applied = m_appliedBlockSize.load(std::memory_order_relaxed);
  if (applied != 0 || remembered <= 0) return;
  BeginBufferChange();
  BufferSizeChanged(applied, remembered);
  EndBufferChange();
}

void CTemplateNoUIProcessRTAS::ResumeUnlessBypassed() {
  CPluginWrapperInterface* wrapper = GetWrapper();
  // A plug-in the master bypass suspended stays suspended through a change of its size.
  if (wrapper && !m_bypassed.load(std::memory_order_relaxed)) wrapper->Resume();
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
  ResumeUnlessBypassed();
  // Another copy's change reaches this one too: a size this copy's audio thread recorded
  // meanwhile, and that the change did not bring, still waits for this copy's next tick.
  if (m_pendingBlockSize.load(std::memory_order_relaxed) == m_appliedBlockSize.load(std::memory_order_relaxed))
    m_changeDone.store(true, std::memory_order_release);
}
