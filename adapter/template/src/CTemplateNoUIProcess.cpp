#include "CTemplateNoUIProcess.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "CAOSInfo.h"
#include "CPluginControl_OnOff.h"
#include "CPluginControl_VST.h"
#include "CPluginWrapperInterface.h"
#include "CProcessGroup.h"
#include "ControlValues.h"
#include "GroupSingleton.h"
#include "HostEngine.h"
#include "ITemplateCustomUI.h"
#include "PlaceholderReaders.h"
#include "TemplateEntries.h"
#include "TemplateFields.h"
#include "ZanSharedService.h"
#include "win/window.h"

namespace {

constexpr std::uint8_t kControlFlags = 1;
constexpr std::size_t kParamNameBytes = 64;
constexpr std::size_t kShortName = 5;
constexpr std::size_t kShorterName = 3;
// Aux output stems are stereo pairs after the main pair, and are named by their channels.
constexpr std::int32_t kStereoStem = 1;
constexpr std::int32_t kFirstAuxChannel = 3;
constexpr std::int32_t kAuxStemID = 1;

// The host message that asks the host to read the view rectangle again.
constexpr std::size_t kResizeMessageLength = 38;

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

CProcessGroup* Group() { return dynamic_cast<CProcessGroup*>(GetProcessGroup()); }

// The engine's largest block when it renders blocks of its own size, else a usual one.
std::int32_t HostBlockSizeLimit() {
  constexpr std::int32_t kUsualLimit = 1024;
  std::int32_t variable = 0;
  FicGestalt(FourCC("vqta"), &variable);
  return variable != 0 ? FicGetMaximumRTASQuantum() : kUsualLimit;
}

}  // namespace

CTemplateNoUIProcess::CTemplateNoUIProcess(int inputs, int outputs)
    : m_instance(template_entries::ModuleHandle()), m_inputCount(inputs), m_outputCount(outputs) {
  m_wrapper = CreatePluginWrapper();
  std::int32_t initialBlockSize = 0;
  if (ZanShared::IZanSharedDLL* shared = GetZanSharedService()) shared->GetBufferSize(&initialBlockSize);
  if (m_wrapper) {
    m_wrapper->SetListener(nullptr, &m_listener);
    // A plug-in asks the host's rate and block size while it is made, and many size their
    // voices and tables by the answer: the wrapper answers the host's own from the start.
    TellWrapperTheHostsFormat(initialBlockSize);
    // Without the plug-in the process still runs: no parameters, audio passed through.
    m_plugInLoaded = m_wrapper->Load(GetTemplateField(TemplateField::kPath));
  }
  m_settings = std::make_unique<SettingsChunk>(m_wrapper);
  // Room for every parameter before the first block can report one.
  m_automation = std::make_unique<AutomationMailbox>(m_wrapper ? m_wrapper->GetNumParams() : 0);
  m_channelCount = m_wrapper ? m_wrapper->GetNumChannels(nullptr) : 0;
  for (int channel = 0; channel < m_channelCount; ++channel)
    m_channelBuffers.emplace_back(new float[kChannelBufferFrames]());
  m_appliedBlockSize.store(initialBlockSize, std::memory_order_relaxed);
  if (m_wrapper) {
    TellWrapperTheHostsFormat(initialBlockSize);
    // Resumed only when the first change applies the host's real size, if not known yet.
    if (initialBlockSize > 0) m_wrapper->Resume();
  }
  m_ready.store(true, std::memory_order_release);
}

void CTemplateNoUIProcess::TellWrapperTheHostsFormat(std::int32_t initialBlockSize) {
  const std::int32_t rate = GetSampleRate();
  m_wrapper->SetSampleRate(static_cast<float>(rate != 0 ? rate : kDefaultSampleRate));
  // Until the host's size is known the plug-in is told the largest it may get.
  m_wrapper->SetBlockSize(initialBlockSize > 0 ? initialBlockSize : HostBlockSizeLimit());
}

CTemplateNoUIProcess::~CTemplateNoUIProcess() {
  delete m_customUI;
  {
    ProcessingGate::Closed noBlocks(m_renderGate);
    ReleaseMidiNodes();
    // A process deleted without being prepared leaves the engine no client record to write to.
    UnregisterMidiClient();
  }
  m_channelBuffers.clear();
  if (m_wrapper) {
    m_wrapper->Unload();
    delete m_wrapper;
  }
}

float* CTemplateNoUIProcess::GetChannelBuffer(int channel) const {
  return channel >= 0 && channel < m_channelCount ? m_channelBuffers[static_cast<std::size_t>(channel)].get() : nullptr;
}

std::int32_t CTemplateNoUIProcess::SetControlValue(std::int32_t control, std::int32_t value) {
  return CProcess::SetControlValue(control, value);
}

std::int32_t CTemplateNoUIProcess::GetControlValue(std::int32_t control, std::int32_t* value) {
  return CProcess::GetControlValue(control, value);
}

std::int32_t CTemplateNoUIProcess::GetControlDefaultValue(std::int32_t control, std::int32_t* value) {
  return CProcess::GetControlDefaultValue(control, value);
}

void CTemplateNoUIProcess::SetCustomUI(ITemplateCustomUI* ui) { m_customUI = ui; }

std::int32_t CTemplateNoUIProcess::TouchControl(std::int32_t control) { return CProcess::TouchControl(control); }

std::int32_t CTemplateNoUIProcess::ReleaseControl(std::int32_t control) { return CProcess::ReleaseControl(control); }

void CTemplateNoUIProcess::DoIdle() { Idle(nullptr); }

void CTemplateNoUIProcess::IncrementInstanceCount() {
  if (CProcessGroup* group = Group()) group->IncrementInstanceCount();
}

std::int16_t CTemplateNoUIProcess::DecrementInstanceCount(std::int16_t) {
  CProcessGroup* group = Group();
  return group ? static_cast<std::int16_t>(group->DecrementInstanceCount()) : 0;
}

void CTemplateNoUIProcess::Idle() {
  // A plug-in's audio thread reaches here through an edit gesture; the host's messages are
  // the main thread's.
  if (!OnMainThread()) return;
  CProcess::ProcessHostMessages();
  if (CProcessGroupInterface* group = GetProcessGroup()) group->YieldHostCalls();
}

void CTemplateNoUIProcess::Automate(int index, float value) {
  if (!m_ready.load(std::memory_order_acquire) || !m_wrapper) return;
  std::int32_t control = ControlValueFromDouble(value, 0.0, 1.0);
  if (index < 0 || index >= m_wrapper->GetNumParams()) return;
  if (!OnMainThread()) {
    // The host's message path looks the engine up and writes the process's control state:
    // the main thread's work, at its next idle.
    m_automation->PostValue(index, control);
    return;
  }
  DeliverPendingReports();
  CProcess::SetControlValue(index + kFirstParameterControl, control);
}

void CTemplateNoUIProcess::ToggleBypass(int) {
  if (!m_ready.load(std::memory_order_acquire)) return;
  // Away from the host's state and back to it, so that a bypass the host had on stays on.
  std::int32_t current = ControlValueFromInt(0, 0, 1);
  CProcess::GetControlValue(kBypassControl, &current);
  CProcess::SetControlValue(kBypassControl, ControlValueFromInt(current >= 0 ? 0 : 1, 0, 1));
  CProcess::SetControlValue(kBypassControl, current);
}

void CTemplateNoUIProcess::EditGesture(int index, int begin) {
  // A plug-in's thread may begin an edit while the process is still being made, before the
  // mailbox exists; there is no control to touch yet either.
  if (!m_ready.load(std::memory_order_acquire) || !m_wrapper || index < 0 || index >= m_wrapper->GetNumParams()) return;
  if (!OnMainThread()) {
    m_automation->PostGesture(index, begin == 1);
    return;
  }
  DeliverPendingReports();
  if (begin == 1)
    CProcess::TouchControl(index + kFirstParameterControl);
  else
    CProcess::ReleaseControl(index + kFirstParameterControl);
}

void CTemplateNoUIProcess::ResizeEditor(int, int) {
  // The size travels no further: the host answers by asking for the view rectangle again.
  std::intptr_t nameID = 0;
  GetInstanceNameID(&nameID);
  std::uint8_t record[kResizeMessageLength] = {};
  Put32(record + 0, static_cast<std::uint32_t>(nameID));
  Put32(record + 4, FourCC("SETV"));
  Put32(record + 8, FourCC("WNRS"));
  Put32(record + 12, FourCC("DGDN"));
  Put32(record + 16, FourCC("Proc"));
  Put32(record + 20, static_cast<std::uint32_t>(nameID));
  record[36] = static_cast<std::uint8_t>(kResizeMessageLength);
  FicSDSDispatchToken(record);
}

void CTemplateNoUIProcess::DeliverPendingReports() {
  if (!m_automation) return;
  m_automation->Take([this](const AutomationMailbox::Reports& reports) {
    const std::int32_t control = reports.parameter + kFirstParameterControl;
    for (int i = 0; i < reports.begins; ++i) CProcess::TouchControl(control);
    if (reports.hasValue) CProcess::SetControlValue(control, reports.value);
    for (int i = 0; i < reports.ends; ++i) CProcess::ReleaseControl(control);
  });
}

bool CTemplateNoUIProcess::IsPinConnected(bool isOutput, int pin) {
  // Without the host's connection object (the real-time form may have one) the layout decides.
  return pin == 0 || (isOutput ? m_outputCount : m_inputCount) != 1;
}

std::int32_t CTemplateNoUIProcess::Idle(EventRecord* event) {
  DeliverPendingReports();
  std::int32_t result = CEffectProcess::Idle(event);
  if (m_wrapper) m_wrapper->Idle();
  return result;
}

std::int32_t CTemplateNoUIProcess::ProcessHostMessages() {
  std::int32_t result = CEffectProcess::ProcessHostMessages();
  if (m_wrapper) m_wrapper->Idle();
  return result;
}

std::int32_t CTemplateNoUIProcess::SetSampleRate(std::int32_t rate) {
  // The render path times the host's transport by the process's own rate.
  CEffectProcess::SetSampleRate(rate);
  if (m_wrapper) m_wrapper->SetSampleRate(static_cast<float>(rate));
  return 0;
}

void CTemplateNoUIProcess::ControlValueChanged(std::int32_t control, std::int32_t value) {
  if (m_customUI) m_customUI->OnControlValueChanged(control, value);
}

std::int32_t CTemplateNoUIProcess::SetControlHighlight(std::int32_t control, std::int16_t highlight,
                                                       std::int16_t colour) {
  return control == kBypassControl ? CEffectProcess::SetControlHighlight(control, highlight, colour) : 0;
}

std::int32_t CTemplateNoUIProcess::HitTestView(Point point, std::int32_t* control) {
  if (control) *control = 0;
  if (m_customUI) m_customUI->HitTest(point.v, point.h, control);
  return 0;
}

void CTemplateNoUIProcess::CreateControls() {
  const int count = m_wrapper ? m_wrapper->GetNumParams() : 0;
  AddControl(
      new CPluginControl_OnOff(FourCC("bypa"), "Master Bypass\nMstr Byp\nMBYP", 0, kControlFlags, nullptr, nullptr));
  SetMasterBypassControl(kBypassControl);
  for (int i = 0; i < count; ++i) {
    char name[kParamNameBytes] = {};
    m_wrapper->GetParamName(i, name);
    name[kParamNameBytes - 1] = 0;
    char shortName[kShortName + 1] = {};
    char shorterName[kShorterName + 1] = {};
    // The host's short names are the name's first characters.
    std::memcpy(shortName, name, std::min(std::strlen(name), std::size_t{kShortName}));
    std::memcpy(shorterName, name, std::min(std::strlen(name), std::size_t{kShorterName}));
    char controlName[3 * kParamNameBytes] = {};
    std::snprintf(controlName, sizeof controlName, "%d: %s\n%s\n%s", i, name, shortName, shorterName);
    const std::uint32_t id = CPluginControl_VST::kFirstId + static_cast<std::uint32_t>(i);
    const float current = m_wrapper->GetParameter(i);
    if (m_wrapper->IsParamSwitch(i))
      AddControl(new CPluginControl_OnOff(id, controlName, static_cast<std::int32_t>(current), kControlFlags, nullptr,
                                          nullptr));
    else
      AddControl(new CPluginControl_VST(m_wrapper, id, controlName, current));
  }
  RegisterMidiNodes();
  const int auxStems = (GetConfiguredOutputs() - 2) / 2;
  for (int stem = 0; stem < auxStems; ++stem) {
    const int first = kFirstAuxChannel + 2 * stem;
    char stemName[32] = {};
    std::snprintf(stemName, sizeof stemName, "Out %d+%d", first, first + 1);
    AddAuxOutputStem(new CAOSInfo(kStereoStem, first, stemName, kAuxStemID));
  }
  // The library initialises a process once it is made.
  m_listener.ProcessComplete();
}

SettingsChunk::Identity CTemplateNoUIProcess::ChunkIdentity() {
  return {GetPlugInId(static_cast<std::int32_t>(PlugInIdKind::kManufacturer)),
          GetPlugInId(static_cast<std::int32_t>(PlugInIdKind::kProduct)), CProcess::GetProcessConfigValue(this)};
}

std::int32_t CTemplateNoUIProcess::GetNumChunks(std::int32_t* count) { return SettingsChunk::GetNumChunks(count); }

std::int32_t CTemplateNoUIProcess::GetChunkID(std::int32_t chunkIndex, std::uint32_t* chunkID) {
  if (SettingsChunk::GetChunkID(chunkIndex, chunkID)) return 0;
  return CEffectProcess::GetChunkID(chunkIndex, chunkID);
}

std::int32_t CTemplateNoUIProcess::GetChunkName(std::uint32_t chunkID, std::uint8_t* name) {
  if (chunkID == SettingsChunk::kChunkID) return SettingsChunk::GetChunkName(name);
  return CEffectProcess::GetChunkName(chunkID, name);
}

std::int32_t CTemplateNoUIProcess::GetChunkSize(std::uint32_t chunkID, std::int32_t* size) {
  if (chunkID == SettingsChunk::kChunkID) return m_settings->GetChunkSize(size);
  return CEffectProcess::GetChunkSize(chunkID, size);
}

std::int32_t CTemplateNoUIProcess::GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  if (chunkID == SettingsChunk::kChunkID) return m_settings->GetChunk(chunk, ChunkIdentity());
  return CEffectProcess::GetChunk(chunkID, chunk);
}

std::int32_t CTemplateNoUIProcess::SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != SettingsChunk::kChunkID) return CEffectProcess::SetChunk(chunkID, chunk);
  const std::int32_t result = m_settings->SetChunk(chunk, ChunkIdentity());
  if (result == 0) ShowPlugInValues();
  return result;
}

void CTemplateNoUIProcess::StateLoaded() { ShowPlugInValues(); }

void CTemplateNoUIProcess::ShowPlugInValues() {
  if (!m_wrapper) return;
  const int parameters = m_wrapper->GetNumParams();
  m_showingPlugInValues = true;
  for (int i = 0; i < parameters; ++i) {
    const std::int32_t control = kFirstParameterControl + i;
    if (!IsValidControlIndex(control)) break;
    const std::int32_t value = ControlValueFromDouble(m_wrapper->GetParameter(i), 0.0, 1.0);
    if (GetControl(control)->GetValue() == value) continue;
    ApplyControlValue(control, value);
    ControlValueChanged(control, value);
  }
  m_showingPlugInValues = false;
}

std::int32_t CTemplateNoUIProcess::CompareChunk(SFicPlugInChunk* chunk, std::uint8_t* equal) {
  if (chunk && chunk->chunkID == SettingsChunk::kChunkID) return SettingsChunk::CompareChunk(equal);
  return CEffectProcess::CompareChunk(chunk, equal);
}

std::int32_t CTemplateNoUIProcess::DrawView(Rect*) {
  if (m_wrapper) m_wrapper->RedrawEditor();
  return 0;
}

std::int32_t CTemplateNoUIProcess::ViewMouseDown(EventRecord*) { return 0; }

std::int32_t CTemplateNoUIProcess::GetViewRect(Rect* rect) {
  int width = 0;
  int height = 0;
  if (m_wrapper) m_wrapper->GetEditorSize(&width, &height);
  if (rect) *rect = Rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  return 0;
}

std::int32_t CTemplateNoUIProcess::SetViewPort(OpaqueGrafPtr* port) {
  if (port == m_port) return 0;
  m_port = port;
  CEffectProcess::SetViewPort(port);
  if (!m_wrapper) return 0;
  if (!port) {
    m_wrapper->CloseEditor();
    return 0;
  }
  int width = 0;
  int height = 0;
  m_wrapper->GetEditorSize(&width, &height);
  win::HWND window = GetPortWindow(port);
  win::RECT client{};
  win::GetClientRect(window, &client);
  m_wrapper->OpenEditor(window, (client.bottom - client.top) - height, 0);
  return 0;
}

win::HWND CTemplateNoUIProcess::GetPortWindow(const OpaqueGrafPtr* port) {
  if (!port) return nullptr;
  // The port's field is unaligned, as the host lays it out.
  SHostWindowRecord** handle = nullptr;
  std::memcpy(&handle, reinterpret_cast<const std::uint8_t*>(port) + offsetof(OpaqueGrafPtr, windowRecord),
              sizeof handle);
  if (!handle || !*handle) return nullptr;
  return static_cast<win::HWND>((*handle)->window);
}
