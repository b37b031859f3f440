/*
 * Runs the effect side of a process: controls, master bypass, chunks, custom strings, meters and
 * auxiliary output stems. Initialize reads channel counts and kind from the effect type, creates
 * the meters and their arrays, initialises the base class and then counts the controls that are
 * saved. Meter levels are read through one cache, which is told by a reader code whether the host
 * or the effect itself is asking and fills the arrays passed to it.
 */
#include "CEffectProcess.h"

#include <cstring>

#include "CEffectGroup.h"
#include "CEffectType.h"
#include "CPluginControl_Discrete.h"
#include "CProcessView.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kSideInputGestalt = 5;
constexpr std::int32_t kControlsStateRegisteredSize = -152;
constexpr std::uint8_t kHostReader = 'e';
constexpr std::uint8_t kOwnReader = 'i';
constexpr std::int32_t kAllMeters = -1;

}  // namespace

CEffectProcess::CEffectProcess() {
  RegisterChunk(kControlsStateChunk, "Complete Controls State", kControlsStateRegisteredSize);
}

CEffectProcess::~CEffectProcess() = default;

void CEffectProcess::Initialize() {
  if (auto* type = dynamic_cast<CEffectType*>(GetProcessType())) {
    type->GetNumInputChannels(-1, &m_numInputs);
    type->GetNumOutputChannels(-1, &m_numOutputs);
    type->GetTypeKind(&m_typeKind);
    // Preset to 0 for a type that leaves the gestalt unanswered.
    m_sideInputIndex = 0;
    type->GetGestalt(kSideInputGestalt, &m_sideInputIndex);
  }
  m_meters.SetOwner(this);
  // Meters added before the flag below is set raise the count without touching the arrays, which
  // are then sized once, after this call.
  CreateMeters();
  if (m_meterCount > 0) {
    m_meterValues.assign(static_cast<std::size_t>(m_meterCount), 0);
    m_meterClips.assign(static_cast<std::size_t>(m_meterCount), 0);
  }
  m_meterArraysMade = true;
  CDSPProcess::Initialize();
  // Only controls that the controls state really holds are counted: an excluded id that
  // matches no control, or several, cannot make the count wrong.
  m_savedControlCount = 0;
  for (std::int32_t control = 1, count = NumControls(); control <= count; ++control)
    if (IsSavedControl(control)) ++m_savedControlCount;
}

std::int32_t CEffectProcess::NumControls() {
  std::int16_t count = 0;
  CProcess::GetNumControls(&count);
  return count;
}

// A control is left out if it is the master bypass or its id is excluded; indices outside the
// valid range count as not saved.
bool CEffectProcess::IsSavedControl(std::int32_t control) const {
  if (control == m_masterBypassControl || !IsValidControlIndex(control)) return false;
  return m_excludedIDs.count(GetControl(control)->GetID()) == 0;
}

std::int32_t CEffectProcess::ViewKeyDown(EventRecord* event, std::uint8_t* handled) {
  std::uint8_t viewHandled = 0;
  if (CProcessView* view = GetView()) view->KeyDown(event, &viewHandled);
  // The view has first claim; HandleKeyDown is tried only if the view is absent or passes the key
  // on.
  if (viewHandled == 0) viewHandled = HandleKeyDown(event) ? 1 : 0;
  if (handled) *handled = viewHandled;
  return 0;
}

std::int32_t CEffectProcess::SetBypassed(std::int32_t, std::uint8_t on) {
  if (m_masterBypassControl == 0) return 0;
  return SetControlValue(m_masterBypassControl, on ? kBypassOn : kBypassOff);
}

std::int32_t CEffectProcess::GetBypassed(std::int32_t, std::uint8_t* bypassed) {
  if (m_masterBypassControl == 0) {
    if (bypassed) *bypassed = 0;
    return 0;
  }
  // Defined beforehand in case the read writes nothing.
  std::int32_t value = kBypassOff;
  std::int32_t result = GetControlValue(m_masterBypassControl, &value);
  // The state is judged by sign, with 0 counting as bypassed.
  if (bypassed) *bypassed = value >= 0 ? 1 : 0;
  return result;
}

std::int32_t CEffectProcess::GetMasterBypassControl(std::int32_t* control) {
  if (control) *control = m_masterBypassControl;
  return 0;
}

bool CEffectProcess::SetMasterBypassControl(std::int32_t control) {
  // Kept even if false is returned, so SetBypassed and GetBypassed go by this index; 0 means there
  // is no master bypass.
  m_masterBypassControl = control;
  if (!IsValidControlIndex(control)) return false;
  auto* discrete = dynamic_cast<CPluginControl_Discrete*>(GetControl(control));
  if (!discrete || discrete->GetID() == 0) return false;
  // The id is excluded too, which drops any other control carrying it from the saved ones.
  m_excludedIDs.insert(discrete->GetID());
  return true;
}

void CEffectProcess::RegisterChunk(std::uint32_t chunkID, const char* name, std::int32_t size) {
  m_chunks.push_back({chunkID, name ? name : "", size});
  // The controls state and MIDI ids do not count, so the constructor's own registration leaves the
  // flag unset.
  if (chunkID != kControlsStateChunk && chunkID != kMidiChunk) m_hasRegisteredChunks = true;
}

void CEffectProcess::AddCustomString(std::int32_t key, const char* text) {
  m_customStrings.push_back({key, text ? text : ""});
}

std::int32_t CEffectProcess::GetCustomString(std::int32_t key, std::uint8_t* text) {
  // The loop runs to the end, so of entries with the same key the last one added wins; an unknown
  // key leaves text untouched.
  for (const CustomString& entry : m_customStrings)
    if (entry.key == key && text) CStrToStr255(entry.text.c_str(), text);
  return 0;
}

std::int32_t CEffectProcess::GetSideInputChannel() const {
  // The index counts from 1 and the channel from 0: index 3 gives channel 2.
  return m_sideInputConnected ? m_sideInputIndex - 1 : kNoSideInput;
}

std::int32_t CEffectProcess::GetBaseName(std::uint8_t* name) {
  if (!name) return 0;
  // An empty Pascal string stays in place if the group is not an effect group.
  name[0] = 0;
  CProcessType* type = GetProcessType();
  if (auto* group = dynamic_cast<CEffectGroup*>(type ? type->GetGroup() : nullptr)) {
    char base[256];
    group->GetBaseName(base, 255);
    CStrToStr255(base, name);
  }
  return 0;
}

void CEffectProcess::AddMeter(EMeterType meterType) {
  // Type 0 is added without a MeterInfo but still counts as a meter, so it too needs its element
  // in the arrays.
  m_meters.AddMeter(meterType == 0 ? nullptr : new MeterInfo(meterType));
  ++m_meterCount;
  // A meter added after initialisation still gets its elements: the cache writes one
  // element per meter it holds.
  if (m_meterArraysMade) {
    m_meterValues.resize(static_cast<std::size_t>(m_meterCount), 0);
    m_meterClips.resize(static_cast<std::size_t>(m_meterCount), 0);
  }
}

void CEffectProcess::ReadMeters(std::int32_t* values, std::uint8_t* clips) {
  // The caller's arrays need one element per meter.
  m_meters.ReadLevels(kOwnReader, values, clips, kAllMeters, nullptr, 0);
}

void CEffectProcess::ReadAllMeters(std::uint8_t reset) {
  m_meters.ReadLevels(kHostReader, m_meterValues.data(), m_meterClips.data(), kAllMeters, nullptr, reset);
}

std::int32_t CEffectProcess::GetNumMeters(std::int32_t* count) {
  if (count) *count = m_meterCount;
  return 0;
}

std::int32_t CEffectProcess::GetMeterValues(std::int32_t meter, std::int32_t* value) {
  m_meters.ReadLevels(kHostReader, m_meterValues.data(), m_meterClips.data(), meter, value, 0);
  return 0;
}

std::int32_t CEffectProcess::GetMeterOrientation(std::int32_t meter, EMeterOrientation* orientation) {
  const MeterInfo* info = m_meters.GetMeter(meter);
  if (orientation) *orientation = info ? info->GetOrientation() : 0;
  return 0;
}

std::int32_t CEffectProcess::GetNumMetersOfType(EMeterType meterType, std::int32_t* count) {
  if (count) *count = m_meters.CountMetersOfType(meterType);
  return 0;
}

std::int32_t CEffectProcess::GetMeterOfType(EMeterType meterType, std::int32_t n, std::int32_t* meter) {
  if (meter) *meter = m_meters.FindMeterOfType(meterType, n);
  return 0;
}

// The process's clip flag is the spare flag of CProcess: once a read saw a clip it stays
// set, without further reads, until the clips are cleared.
std::int32_t CEffectProcess::HasMeterClipped(std::uint8_t* clipped) {
  if (!GetSpareFlag()) {
    // Another thread's poll writes the same arrays: the clips are judged under the cache's lock.
    const bool any = m_meters.ReadAnyClipped(kHostReader, m_meterValues.data(), m_meterClips.data());
    SetSpareFlag(any ? 1 : 0);
  }
  if (clipped) *clipped = GetSpareFlag();
  return 0;
}

std::int32_t CEffectProcess::ClearMeterClips() {
  // The reset comes before the flag: the other way round, a poll in between could see the old
  // clips and set the flag again.
  ReadAllMeters(1);
  SetSpareFlag(0);
  return 0;
}

std::int32_t CEffectProcess::AddAuxOutputStem(CAOSInfo* stem) { return m_auxOutputStems.Add(stem); }

std::int32_t CEffectProcess::GetAuxOutputStemCount() {
  std::int32_t count = 0;
  GetNumAuxOutputStems(&count);
  return count;
}

std::int32_t CEffectProcess::GetNumAuxOutputStems(std::int32_t* count) {
  if (count) *count = m_auxOutputStems.Count();
  return 0;
}

std::int32_t CEffectProcess::GetAuxOutputStemInfo(std::int32_t stem, SFicPlugInStemInfo* info) {
  // The result is 0 for any stem number; what is written to info is up to the list.
  m_auxOutputStems.GetStemInfo(stem, info);
  return 0;
}
