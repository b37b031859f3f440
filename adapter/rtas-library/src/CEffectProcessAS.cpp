/*
 * Runs an effect process whose audio is rendered in steps the host asks for, not through a render
 * callback. The step calls add their progress to a host counter and take the bypass state on each
 * call. Connection calls go straight to m_connections, whose records CopyInputRange also reads and
 * writes. Control changes pass through here so that the master bypass flag is kept beside the
 * value the base class applies.
 */
#include "CEffectProcessAS.h"

#include <algorithm>

#include "CDAEError.h"
#include "CProcessType.h"
#include "ConnectionHelpers.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kASCustomTextKey = 5;

}  // namespace

CEffectProcessAS::CEffectProcessAS() = default;

// Only an RTAS type makes an adaptor, so the adaptor goes exactly when the copied kind is 3;
// one made any other way goes too rather than leaking.
CEffectProcessAS::~CEffectProcessAS() = default;

std::int32_t CEffectProcessAS::CreateAdaptorPlugIn(const SAdaptorSpecRecord& record) {
  // The null stands where the RTAS process passes its render callback; rendering here comes
  // through DoRenderStep.
  return CreateAdaptorFor(record, this, GetInputConnections(), GetOutputConnections(), nullptr, m_adaptor);
}

void CEffectProcessAS::Initialize() {
  CEffectProcess::Initialize();
  OnInitialize();
}

// Copies the settings of input connection 0 to the outputs. A process without a type throws
// instead of returning an error code.
std::int32_t CEffectProcessAS::CopyInputRange() {
  CProcessType* type = GetProcessType();
  if (!type) throw CDAEError(host_error::kNullObject);
  // The channel count is capped at kMaxConnections so the copy stays within the connection slots.
  const std::int32_t outputs = std::min<std::int32_t>(type->GetNumOutputChannelsOrThrow(), kMaxConnections);
  const auto* source = reinterpret_cast<const SConnectionRecord*>(m_connections.GetInputConnection(0));
  return CopyConnectionSettings(source, m_connections.Outputs(), outputs);
}

std::int32_t CEffectProcessAS::DoAuxiliaryStep(std::int32_t* progress) {
  const std::int32_t done = AuxiliaryStep(IsBypassed());
  // Progress is added to, not overwritten, so the caller keeps a running total. With a null
  // pointer the step still runs and its count is dropped.
  if (progress) *progress += done;
  return 0;
}

std::int32_t CEffectProcessAS::DoRenderStep(std::int32_t* progress) {
  const std::int32_t done = RenderStep(IsBypassed());
  if (progress) *progress += done;
  return 0;
}

std::int32_t CEffectProcessAS::IsInputConnected(std::int32_t input, std::uint8_t* flag) {
  return m_connections.IsInputConnected(input, flag);
}

std::int32_t CEffectProcessAS::IsOutputEnabled(std::int32_t output, std::uint8_t* flag) {
  return m_connections.IsOutputEnabled(output, flag);
}

std::int32_t CEffectProcessAS::IsOutputConnected(std::int32_t output, std::uint8_t* flag) {
  return m_connections.IsOutputConnected(output, flag);
}

std::int32_t CEffectProcessAS::ConnectInput(std::int32_t input, std::intptr_t connection) {
  return m_connections.ConnectInput(input, connection);
}

std::int32_t CEffectProcessAS::ConnectOutput(std::int32_t output, std::intptr_t connection) {
  return m_connections.ConnectOutput(output, connection);
}

std::int32_t CEffectProcessAS::DisconnectInput(std::int32_t input) { return m_connections.DisconnectInput(input); }

std::int32_t CEffectProcessAS::DisconnectOutput(std::int32_t output) { return m_connections.DisconnectOutput(output); }

std::int32_t CEffectProcessAS::GetDelaySamples(std::int16_t* delay) {
  if (delay) *delay = 0;
  return 0;
}

std::int32_t CEffectProcessAS::GetInputPortInfo(std::int16_t, std::int16_t, SPortRecord* port) {
  return GetPortInfo(port);
}

std::int32_t CEffectProcessAS::GetOutputPortInfo(std::int16_t, std::int16_t, SPortRecord* port) {
  return CheckPortInfo(port);
}

std::int32_t CEffectProcessAS::ApplyControlValue(std::int32_t control, std::int32_t value) {
  // Zero means no bypass control; the test below needs it so that control 0 is not taken for one.
  std::int32_t bypassControl = 0;
  GetMasterBypassControl(&bypassControl);
  // One threshold with the host's bypass query: 0 and above is on.
  if (bypassControl != 0 && control == bypassControl) m_bypassed.store(value >= 0, std::memory_order_relaxed);
  return CProcess::ApplyControlValue(control, value);
}

std::int32_t CEffectProcessAS::GetCustomString(std::int32_t key, std::uint8_t* text) {
  if (key != kASCustomTextKey) return CEffectProcess::GetCustomString(key, text);
  // A Str255 is a length byte and at most 255 characters, so 256 bytes hold the text and its
  // terminator.
  char plain[256] = {};
  if (text) Str255ToCStr(text, plain);
  // The text goes both ways: the caller's string is handed over and may come back changed. With
  // null text the call still runs on an empty buffer and its result is returned.
  const std::int32_t result = GetCustomText(plain, sizeof plain);
  // Forces an end on the text in case the buffer was filled to its last byte; the conversion back
  // would otherwise read past it.
  plain[sizeof plain - 1] = 0;
  if (text) CStrToStr255(plain, text);
  return result;
}
